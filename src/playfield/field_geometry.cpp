#include "playfield/field_geometry.h"

#include "core/game_state.h"
#include "platform/graphics.h"

namespace {

int LayerTop(int layer) { return 110 * layer; }

}  // namespace

void FillCell(int column, int row, int layer) {
  const int y0 = LayerTop(layer) + 6 * row;
  if (Game.TopView) {
    for (int i = 1; i <= 6; ++i) Line(6 * column + 26, y0 + 4 + i, 6 * column + 31, y0 + 4 + i);
  } else {
    const int x0 = 10 * column - 6 * row;
    for (int i = 1; i <= 6; ++i) Line(x0 + 97 - i, y0 + 5 + i, x0 + 106 - i, y0 + 5 + i);
  }
}

void DrawCellGridBorder(int column, int row, int layer) {
  const int y0 = LayerTop(layer) + 6 * row;
  if (Game.TopView) {
    Rectangle(6 * column + 26, y0 + 5, 6 * column + 32, y0 + 11);
  } else {
    const int x0 = 10 * column - 6 * row;
    Line(x0 + 91, y0 + 11, x0 + 100, y0 + 11);  // the row line along the cell's bottom
    Line(x0 + 91, y0 + 11, x0 + 96, y0 + 6);    // the slanted column line along its left edge
  }
}

void DrawCellMark(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
