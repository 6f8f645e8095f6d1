// The rules of one step.
#pragma once

#include <cstdint>

// Moves every live worm one cell: edges, deaths, eating, growth, level
// clearing and the release of tail cells.
void AdvanceWorms();
// Puts food number n on a random empty cell of the layers in play and draws
// its digit. Places nothing when those layers have no empty cell.
void PlaceFood(std::int16_t number);
