// The whole field screen: layer frames, cells, guide grid and status bar.
#pragma once

#include <cstdint>
#include <string>

// Clears the screen and draws every layer in play with its frame and cells,
// the food digit, the status bar and, when it is on, the guide grid.
void DrawFieldScreen();
// The guide grid over every layer in play; leaves the colour at 7.
void DrawGuideGrid();
// The status bar face with each player's counter and lives; rebuilds
// CounterText. Leaves the colour at 0 and the default font at size 1.
void DrawStatusBar();
// A counter as the status bar shows it: a 0 in front, then more 0s up to 8 characters.
std::string CounterDigits(std::int32_t value);
