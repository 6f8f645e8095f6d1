// Where every cell lies on the screen in each view, and how it is drawn.
// Columns 1..69, rows 1..16, layers 0..4; every layer has its band 110
// pixels below the one above it, layer 0 at the top.
#pragma once

#include <cstdint>

// The layers in play, LayerCount held to 1..5 so it can bound any loop over Field.
int LayersInPlay();

// Fills cell (column, row, layer) in the current colour, in the current view:
// six horizontal lines, top line first.
void FillCell(int column, int row, int layer);
// What of a row's cells the guide grid drawn after them covers: nothing, or
// (with the grid on) a whole line of every cell, which need not be filled.
enum class GridOver { Nothing, Lines };
// Fills the cells first..last of one row in the current colour. The cells
// of a row touch without overlapping, so each of their six lines is one line
// across them all. With GridOver::Lines the lines the guide grid's row lines
// will cover are left out: the top line of every cell in the top view, the
// bottom line in the side view (but for the last pixel of column 69, which
// no grid line covers).
void FillCellRun(int first, int last, int row, int layer, GridOver grid = GridOver::Nothing);
// Draws the guide-grid lines that border one cell, in the current colour.
void DrawCellGridBorder(int column, int row, int layer);
// Draws the whole guide grid of one layer in the current view, in the current colour.
void DrawLayerGrid(int layer);
// Draws the food number inside a cell (digits 1..9 only) in colour 15.
void DrawCellMark(std::int16_t number, std::int16_t column, std::int16_t row, std::int16_t layer);
