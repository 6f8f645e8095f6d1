// The whole field screen: layer frames, cells, guide grid and status bar.
#pragma once

#include <cstdint>
#include <string>

#include "playfield/field_colours.h"

// The status bar's layout, for its full redraw and for the counters' repaint.
inline constexpr int StatusBarTextY = 575;          // the top of every text on the bar
inline constexpr int PlayerBlockWidth = 265;        // each player's block lies this far right of the one before
inline constexpr int CounterLeft = 100;             // player 1's counter
inline constexpr int CounterBoxTop = 574, CounterBoxBottom = 584;
inline constexpr int CounterBoxWidth = 64;          // eight characters of the 8 x 8 font
// Where player p's blocks begin, counted from player 1's.
inline constexpr int PlayerBlockOffset(int player) { return PlayerBlockWidth * (player - 1); }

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
