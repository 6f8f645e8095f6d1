// Where every cell lies on the screen in each view, and how it is drawn.
#pragma once

#include <cstdint>

// Fills cell (column, row, layer) in the current colour, in the current view.
void FillCell(int column, int row, int layer);
// Draws the food number inside a cell (digits 1..9 only) in colour 15.
void DrawCellMark(std::int16_t number, std::int16_t column, std::int16_t row, std::int16_t layer);
