// The program's one loop of control: start-up, the games, the level loop of
// attempts and the paced step loop.
#pragma once

#include "core/placed_text.h"
#include "platform/machine/pause_overlay.h"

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
// The box over the field after a death or a clear; takes the lives and
// offers the save screen.
void EndOfAttemptBox();

// What the pause box shows (the game sets it as the machine's source): the
// players of the chosen game mode, those in play during a game, and their
// steering keys as bound now, in the key editor's column order.
PauseKeys KeysOfThePlayers();

// The box's line for the players who died (PlayerDied).
PlacedText DeathMessage();
// The box's line for a cleared level, by PlayerCount.
PlacedText ClearedMessage();
// The line shown when the chosen level set has no level files.
PlacedText MissingLevelsMessage();
