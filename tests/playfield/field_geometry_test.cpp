#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "playfield/field_geometry.h"
#include "support/test_support.h"

namespace {

int CountColour(int colour) {
  int n = 0;
  for (auto p : ScreenPixels()) n += p == colour;
  return n;
}

// The run of x on line y holding the colour, checked with a pixel beyond each end.
void ExpectRun(int y, int x1, int x2, int colour) {
  for (int x = x1; x <= x2; ++x) ASSERT_EQ(GetPixel(x, y), colour) << "x " << x << ", y " << y;
  EXPECT_NE(GetPixel(x1 - 1, y), colour) << "x " << x1 - 1 << ", y " << y;
  EXPECT_NE(GetPixel(x2 + 1, y), colour) << "x " << x2 + 1 << ", y " << y;
}

TEST(CellShape, CornerCellsLieWhereTheTableSays) {
  struct Case {
    bool topView;
    int column, row, layer;
    int firstX1, firstX2, firstY, lastX1, lastX2, lastY;
  };
  const std::vector<Case> cases{
      {true, 1, 1, 0, 32, 37, 11, 32, 37, 16},
      {true, 69, 16, 4, 440, 445, 541, 440, 445, 546},
      {false, 1, 1, 0, 100, 109, 12, 95, 104, 17},
      {false, 69, 1, 0, 780, 789, 12, 775, 784, 17},
      {false, 1, 16, 0, 10, 19, 102, 5, 14, 107},
      {false, 69, 16, 0, 690, 699, 102, 685, 694, 107},
      {false, 1, 1, 4, 100, 109, 452, 95, 104, 457},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.topView ? "top" : "side") + " view, cell " + std::to_string(tc.column) + "," +
                 std::to_string(tc.row) + "," + std::to_string(tc.layer));
    FreshGame();
    Game.TopView = tc.topView;
    SetColor(9);
    FillCell(tc.column, tc.row, tc.layer);
    ExpectRun(tc.firstY, tc.firstX1, tc.firstX2, 9);
    ExpectRun(tc.lastY, tc.lastX1, tc.lastX2, 9);
    EXPECT_EQ(GetPixel(tc.firstX1, tc.firstY - 1), 0) << "nothing above the top line";
    EXPECT_EQ(GetPixel(tc.lastX1, tc.lastY + 1), 0) << "nothing below the bottom line";
    EXPECT_EQ(CountColour(9), tc.topView ? 36 : 60);
  }
}

TEST(CellShape, NeighbouringCellsShareNoPixel) {
  for (bool topView : {true, false}) {
    SCOPED_TRACE(topView ? "top view" : "side view");
    FreshGame();
    Game.TopView = topView;
    // Cell (10, 8, 2) and its eight neighbours, each in its own colour.
    int colour = 40;
    for (int dc = -1; dc <= 1; ++dc)
      for (int dr = -1; dr <= 1; ++dr) {
        SetColor(colour++);
        FillCell(10 + dc, 8 + dr, 2);
      }
    for (int c = 40; c < colour; ++c) EXPECT_EQ(CountColour(c), topView ? 36 : 60) << "colour " << c;
  }
}

TEST(CellShape, SideViewRowIsOneContinuousBand) {
  FreshGame();
  Game.TopView = false;
  SetColor(9);
  for (int c = 1; c <= 69; ++c) FillCell(c, 7, 1);
  // Row 7 of layer 1: line i at y = 110 + 42 + 5 + i, starting at x = 10 - 42 + 97 - i.
  for (int i = 1; i <= 6; ++i) ExpectRun(157 + i, 65 - i, 65 - i + 689, 9);
}

TEST(CellMark, DigitsSetTheirPixelsAndOtherNumbersNone) {
  struct Case {
    int number, pixels;
  };
  const std::vector<Case> cases{{0, 0}, {1, 13}, {2, 11}, {3, 10}, {4, 11}, {5, 13}, {6, 12},
                                {7, 10}, {8, 12}, {9, 12}, {10, 0}, {-1, 0}, {255, 0}};
  for (bool topView : {true, false})
    for (const auto& tc : cases) {
      SCOPED_TRACE(std::to_string(tc.number) + (topView ? " top view" : " side view"));
      FreshGame();
      Game.TopView = topView;
      DrawCellMark(static_cast<std::int16_t>(tc.number), 30, 8, 2);
      EXPECT_EQ(CountColour(15), tc.pixels);
      EXPECT_EQ(CountColour(0), ScreenWidth * ScreenHeight - tc.pixels);
    }
}

// The glyph's box as drawn: five columns, six rows, X where the mark is.
std::string GlyphBox(int left, int top) {
  std::string box;
  for (int dy = 0; dy < 6; ++dy)
    for (int dx = 0; dx < 5; ++dx) box += GetPixel(left + dx, top + dy) == 15 ? 'X' : '.';
  return box;
}

// Each digit lies in its five-by-six box inside the cell, and is the same
// picture in every cell and both views.
TEST(CellMark, GlyphsSitInsideTheirCell) {
  struct Case {
    bool topView;
    int column, row, layer;
    int left, top;  // the glyph's top-left pixel
  };
  const std::vector<Case> cases{
      // Top view: the cell's second to sixth pixel columns, its six lines.
      {true, 69, 16, 4, 441, 541},
      {true, 1, 1, 0, 33, 11},
      // Side view: from the first pixel of the cell's top line, six lines down.
      {false, 1, 16, 0, 10, 102},
      {false, 69, 1, 0, 780, 12},
  };
  std::array<std::string, 9> firstDrawn;
  for (const auto& tc : cases)
    for (int number = 1; number <= 9; ++number) {
      SCOPED_TRACE(std::string(tc.topView ? "top" : "side") + " view, cell " + std::to_string(tc.column) + "," +
                   std::to_string(tc.row) + ", digit " + std::to_string(number));
      FreshGame();
      Game.TopView = tc.topView;
      SetColor(3);
      FillCell(tc.column, tc.row, tc.layer);
      DrawCellMark(static_cast<std::int16_t>(number), static_cast<std::int16_t>(tc.column),
                   static_cast<std::int16_t>(tc.row), static_cast<std::int16_t>(tc.layer));
      const std::string box = GlyphBox(tc.left, tc.top);
      const auto set = static_cast<int>(std::count(box.begin(), box.end(), 'X'));
      EXPECT_EQ(CountColour(15), set) << "no pixel outside the glyph's box";
      // The cell itself is not filled: untouched glyph pixels keep the cell's colour.
      EXPECT_EQ(CountColour(3), (tc.topView ? 36 : 60) - set) << "every mark lies inside the cell";
      auto& first = firstDrawn[static_cast<std::size_t>(number - 1)];
      if (first.empty()) first = box;
      EXPECT_EQ(box, first) << "the same glyph as in the first cell";
    }
}

// The nine glyphs, byte for byte as the screen shows them: digits 1 to 9 in
// a row of cells, in each view.
TEST(CellMark, GlyphsByteForByte) {
  struct Case {
    bool topView;
    std::uint64_t fingerprint;
  };
  const std::vector<Case> cases{{true, 13095145336048545615ull}, {false, 124500062481195155ull}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.topView ? "top view" : "side view");
    FreshGame();
    Game.TopView = tc.topView;
    for (int number = 1; number <= 9; ++number)
      DrawCellMark(static_cast<std::int16_t>(number), static_cast<std::int16_t>(4 * number), 8, 2);
    EXPECT_EQ(ScreenFingerprint(), tc.fingerprint);
  }
}

TEST(CellGridBorder, SideViewLinesAlongTheCellsBottomAndLeftEdge) {
  FreshGame();
  Game.TopView = false;
  SetColor(7);
  DrawCellGridBorder(1, 1, 0);
  // The row line under cell (1, 1, 0) and the slanted line along its left side.
  ExpectRun(17, 95, 104, 7);
  for (int t = 0; t <= 5; ++t) EXPECT_EQ(GetPixel(100 - t, 12 + t), 7) << t;
  EXPECT_EQ(CountColour(7), 10 + 5);
}

}  // namespace
