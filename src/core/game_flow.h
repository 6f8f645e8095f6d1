// The program's one loop of control: start-up, the games, the level loop of
// attempts and the paced step loop.
#pragma once

#include <string>

// Start-up, then games for ever; the program ends only through the main menu.
void RunGame();
// One game: the main menu, the attempts, the result, the high scores.
void PlayOneGame();
// Attempts until the game ends (missing levels, Esc, or everyone out).
void PlayLevels();
// One attempt: level found and loaded, steps until it ends, the box, lives.
void PlayAttempt();
// Steps until a death, a clear, Esc or missing levels.
void RunSteps();
// One paced step: keys, steering, the advance, scores, painting.
void RunStep();
// Puts the worms, the field and the queues back for a new attempt.
void ResetAttempt();
// The box over the field after a death or a clear; takes the lives and
// offers the save screen.
void EndOfAttemptBox();

// A text of the game placed by its top-left corner; empty when there is none.
struct PlacedText {
  std::string text;  // code page 437
  int x = 0;
  int y = 0;
  friend bool operator==(const PlacedText&, const PlacedText&) = default;
};
// The box's line for the players who died (PlayerDied).
PlacedText DeathMessage();
// The box's line for a cleared level, by PlayerCount.
PlacedText ClearedMessage();
// The line shown when the chosen level set has no level files.
PlacedText MissingLevelsMessage();
