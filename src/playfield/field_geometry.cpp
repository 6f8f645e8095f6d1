#include "playfield/field_geometry.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/game_state.h"
#include "platform/machine/graphics.h"

namespace {

constexpr int MarkColour = 15;

int LayerTop(int layer) { return 110 * layer; }

// The digits 1..9, five pixels wide and six high, drawn from one pixel left of
// the cell origin; X is a set pixel.
constexpr std::array<std::array<std::string_view, 6>, 9> DigitGlyphs{{
    {"...XX", "..XXX", "...XX", "...XX", "...XX", "...XX"},
    {".XX..", "X..X.", "...X.", "..X..", ".X...", "XXXX."},
    {".XX..", "X..X.", "..X..", "...X.", "X..X.", ".XX.."},
    {".X.X.", ".X.X.", ".XXXX", "...X.", "...X.", "...X."},
    {".XXXX", ".X...", ".XXX.", "....X", ".X..X", "..XX."},
    {".XX..", "X....", "XXX..", "X..X.", "X..X.", ".XX.."},
    {".XXXX", ".X..X", "....X", "...X.", "...X.", "...X."},
    {".XX..", "X..X.", ".XX..", "X..X.", "X..X.", ".XX.."},
    {"..XX.", ".X..X", "..XXX", "....X", ".X..X", "..XX."},
}};

}  // namespace

int LayersInPlay() { return std::clamp<int>(Game.LayerCount, 1, FieldLayers); }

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

void DrawLayerGrid(int layer) {
  const int y = LayerTop(layer);
  if (Game.TopView) {
    // The top line of every row and the line below the last; the left pixel
    // column of every column and the one right of the last.
    for (int k = 0; k <= FieldRows; ++k) Line(32, y + 11 + 6 * k, 445, y + 11 + 6 * k);
    for (int k = 0; k <= FieldColumns; ++k) Line(32 + 6 * k, y + 12, 32 + 6 * k, y + 107);
  } else {
    // The bottom line of every row, then the slanted lines between columns.
    for (int r = 1; r <= FieldRows; ++r) Line(101 - 6 * r, y + 6 * r + 11, 789 - 6 * r, y + 6 * r + 11);
    for (int k = 0; k < FieldColumns - 1; ++k) Line(10 * k + 110, y + 12, 10 * k + 15, y + 107);
  }
}

void DrawCellMark(std::int16_t number, std::int16_t column, std::int16_t row, std::int16_t layer) {
  if (number < 1 || number > 9) return;
  // The cell origin: the third pixel of the top line in the top view, the
  // second pixel of the slanted cell's top line in the side view.
  const int originX = Game.TopView ? 6 * column + 28 : 10 * column - 6 * row + 97;
  const int originY = LayerTop(layer) + 6 * row + (Game.TopView ? 5 : 6);
  const auto& glyph = DigitGlyphs[static_cast<std::size_t>(number - 1)];
  for (int dy = 0; dy < 6; ++dy)
    for (int dx = 0; dx < 5; ++dx)
      if (glyph[static_cast<std::size_t>(dy)][static_cast<std::size_t>(dx)] == 'X')
        PutPixel(originX - 1 + dx, originY + dy, MarkColour);
}
