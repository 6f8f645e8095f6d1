// The program's one loop of control: start-up, the games, the level loop of
// attempts and the paced step loop.
#pragma once

// Start-up, then games for ever; the program ends only through the main menu.
void RunGame();
// Puts the worms, the field and the queues back for a new attempt.
void ResetAttempt();
