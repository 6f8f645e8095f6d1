// The fresh start of every attempt at a level, for the level loop and for
// the cheat code that starts the level afresh.
#pragma once

// Puts the worms, the field and the queues back for a new attempt.
void ResetAttempt();
