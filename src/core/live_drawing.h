// Painting the cells and counters that change during play.
#pragma once

#include <cstdint>

// Paints each live worm's released tail cell empty and, with the guide grid
// on, mends the grid lines round it. Leaves the colour at 1.
void EraseTails();
// Paints each live worm's new head cell in its colour. Leaves the colour at 1.
void DrawHeads();
// Writes the player's counter text (leading zeros, at least eight digits)
// and repaints it on the status bar when it changed. Leaves the colour at 0.
void ShowCounter(std::int32_t value, int player);
