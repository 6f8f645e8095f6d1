#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/live_drawing.h"
#include "core/tick.h"
#include "core/worm_ring.h"
#include "platform/machine/graphics.h"
#include "play_fixture.h"
#include "playfield/field_screen.h"
#include "support/test_support.h"

namespace {

struct Span {
  int y, x1, x2;
};

// The six lines of a cell, from the view's geometry.
std::vector<Span> CellLines(const PlayCell& cell) {
  std::vector<Span> lines;
  const int c = cell.column, r = cell.row, z = cell.layer;
  for (int i = 1; i <= 6; ++i) {
    if (Game.TopView)
      lines.push_back({110 * z + 6 * r + 4 + i, 6 * c + 26, 6 * c + 31});
    else
      lines.push_back({110 * z + 6 * r + 5 + i, 10 * c - 6 * r + 97 - i, 10 * c - 6 * r + 106 - i});
  }
  return lines;
}

void PaintCell(const PlayCell& cell, int colour) {
  for (const auto& line : CellLines(cell))
    for (int x = line.x1; x <= line.x2; ++x) PutPixel(x, line.y, colour);
}

void ExpectCell(const PlayCell& cell, int colour) {
  for (const auto& line : CellLines(cell))
    for (int x = line.x1; x <= line.x2; ++x) ASSERT_EQ(GetPixel(x, line.y), colour) << "cell " << cell << " at " << x << "," << line.y;
}

// One step's work and painting, in the order of the step loop.
void Step() {
  AdvanceWorms();
  EraseTails();
  DrawHeads();
}

const char* ViewName(bool topView) { return topView ? "top view" : "side view"; }

TEST(LiveDrawing, NoTailIsPaintedWhileTheWormGrowsFromItsStartCell) {
  for (bool topView : {true, false}) {
    SCOPED_TRACE(ViewName(topView));
    SmallGame(1);  // a fresh attempt: length 3, growth 3 pending, only the start cell
    Game.TopView = topView;
    SetStartCell(1, {10, 5, 2});
    Game.CurrentLayer[1] = 2;
    Game.DirX[1] = 1;
    const PlayCell start{10, 5, 2};
    PaintCell(start, 9);

    Step();
    ExpectCell(start, 9);
    ExpectCell({11, 5, 2}, 1);
    Step();
    ExpectCell(start, 9);
    Step();
    ExpectCell(start, 255);
    for (int c = 11; c <= 13; ++c) ExpectCell({c, 5, 2}, 1);
    Step();
    ExpectCell({11, 5, 2}, 255);
    EXPECT_EQ(GetColor(), 1);
  }
}

TEST(LiveDrawing, HeadsTakeTheirWormsColours) {
  for (bool topView : {true, false}) {
    SCOPED_TRACE(ViewName(topView));
    SmallGame(3);
    Game.TopView = topView;
    Game.GridVisible = true;
    PutWorm(1, {{3, 1, 0}, {4, 1, 0}, {5, 1, 0}}, 1, 0);
    PutWorm(2, {{69, 14, 4}, {69, 15, 4}, {69, 16, 4}}, 0, 1);  // wraps to row 1
    PutWorm(3, {{30, 8, 2}, {30, 9, 2}, {30, 10, 2}}, 0, 1);
    Step();
    ExpectCell({6, 1, 0}, 1);
    ExpectCell({69, 1, 4}, 2);
    ExpectCell({30, 11, 2}, 3);
    EXPECT_EQ(GetColor(), 1);
  }
}

TEST(LiveDrawing, TheGuideGridIsMendedRoundAReleasedCell) {
  for (bool topView : {true, false}) {
    SCOPED_TRACE(ViewName(topView));
    SmallGame(1);
    Game.TopView = topView;
    Game.GridVisible = true;
    const PlayCell tail{20, 7, 3};
    PutWorm(1, {tail, {21, 7, 3}, {22, 7, 3}}, 1, 0);
    AdvanceWorms();
    EraseTails();
    EXPECT_EQ(GetColor(), 1);

    const int c = tail.column, r = tail.row, z = tail.layer;
    if (topView) {
      // The grid square round the cell: its top line and left column lie on the
      // cell, its bottom line and right column on the neighbours.
      const int x1 = 6 * c + 26, y1 = 110 * z + 6 * r + 5, x2 = 6 * c + 32, y2 = 110 * z + 6 * r + 11;
      for (int x = x1; x <= x2; ++x) {
        EXPECT_EQ(GetPixel(x, y1), 7) << x;
        EXPECT_EQ(GetPixel(x, y2), 7) << x;
      }
      for (int y = y1; y <= y2; ++y) {
        EXPECT_EQ(GetPixel(x1, y), 7) << y;
        EXPECT_EQ(GetPixel(x2, y), 7) << y;
      }
      for (int y = y1 + 1; y < y2; ++y)
        for (int x = x1 + 1; x < x2; ++x) EXPECT_EQ(GetPixel(x, y), 255) << x << "," << y;
    } else {
      // The row line is the cell's bottom line, the slanted column line the
      // first pixel of each of its lines.
      const auto lines = CellLines(tail);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        for (int x = line.x1; x <= line.x2; ++x) {
          const bool grid = i == 5 || x == line.x1;
          EXPECT_EQ(GetPixel(x, line.y), grid ? 7 : 255) << x << "," << line.y;
        }
      }
      EXPECT_EQ(GetPixel(10 * c - 6 * r + 91, 110 * z + 6 * r + 11), 7);
      EXPECT_EQ(GetPixel(10 * c - 6 * r + 96, 110 * z + 6 * r + 6), 7);
    }
  }
}

// Worm 1 releases its tail cell, then worm 2 eats in the same step and the
// next food lands on that cell, the only empty one: the cell must show what a
// full redraw shows, the food's digit included.
TEST(LiveDrawing, FoodPlacedOnAReleasedCellKeepsItsDigit) {
  for (bool topView : {true, false}) {
    for (bool grid : {false, true}) {
      SCOPED_TRACE(std::string(ViewName(topView)) + (grid ? ", grid" : ""));
      SmallGame(2);
      Game.TopView = topView;
      Game.GridVisible = grid;
      Game.LayerCount = 1;
      for (int c = 1; c <= FieldColumns; ++c)
        for (int r = 1; r <= FieldRows; ++r) FieldAt({c, r, 0}) = 40;
      const PlayCell released{3, 5, 0};
      PutWorm(1, {released, {4, 5, 0}, {5, 5, 0}}, 1, 0);
      FieldAt({6, 5, 0}) = EmptyCell;
      PutWorm(2, {{3, 9, 0}, {4, 9, 0}, {5, 9, 0}}, 1, 0);
      FieldAt({6, 9, 0}) = FoodCell;
      DrawFieldScreen();

      Step();
      ASSERT_EQ(FieldAt(released), FoodCell);
      ASSERT_EQ(Game.FoodNumber, 2);
      EXPECT_EQ(GetColor(), 1);
      const ScreenBuffer painted = ScreenPixels();

      DrawFieldScreen();
      int digit = 0;
      for (const auto& line : CellLines(released))
        for (int x = line.x1; x <= line.x2; ++x) {
          const auto shown = painted[static_cast<std::size_t>(line.y * ScreenWidth + x)];
          EXPECT_EQ(shown, GetPixel(x, line.y)) << x << "," << line.y;
          digit += shown == 15;
        }
      EXPECT_GT(digit, 0) << "the digit 2 shows";
    }
  }
}

TEST(LiveDrawing, OutPlayersAreNeitherPaintedNorErased) {
  SmallGame(2);
  Game.GridVisible = true;
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  const PlayCell outHead{40, 9, 1}, outTail{40, 12, 1};
  // Worm 2 is out: entry 4 (the head after the step) and its tail entry hold cells.
  Game.Column[2][4] = 40, Game.Row[2][4] = 9, Game.Layer[2][4] = 1;
  Game.Column[2][1] = 40, Game.Row[2][1] = 12, Game.Layer[2][1] = 1;
  Game.TailIndex[2] = 1;
  Game.PendingGrowth[2] = 0;
  Game.PlayerOut[2] = 1;
  PaintCell(outHead, 9);
  PaintCell(outTail, 9);

  Step();

  ExpectCell({6, 5, 0}, 1);
  // A pixel inside worm 1's released cell (3, 5, 0), off the grid lines.
  EXPECT_EQ(GetPixel(97, 37), 255) << "worm 1's tail is erased";
  ExpectCell(outHead, 9);
  ExpectCell(outTail, 9);
  EXPECT_EQ(GetColor(), 1);
}

TEST(ShowCounter, ClearsTheBoxAndWritesTheZeroPaddedText) {
  struct Case {
    std::int32_t value;
    int player;
    std::string text;
  };
  const std::vector<Case> cases{
      {0, 1, "00000000"},   {999, 2, "00000999"},  {12345678, 3, "012345678"},
      {32768, 1, "00032768"}, {7, 3, "00000007"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    FreshGame();
    const int x = 100 + 265 * (tc.player - 1);
    // Paint the bar round the box so the clearing shows its exact bounds.
    SetColor(5);
    for (int y = 570; y <= 588; ++y) Line(x - 4, y, x + 80, y);
    ShowCounter(tc.value, tc.player);
    EXPECT_EQ(Game.CounterText[tc.player].View(), tc.text);
    EXPECT_EQ(GetColor(), 0);
    const ScreenBuffer shown = ScreenPixels();

    // The same screen drawn by hand: the box in 26 and the text in 0 at (x, 575).
    FreshGame();
    SetColor(5);
    for (int y = 570; y <= 588; ++y) Line(x - 4, y, x + 80, y);
    SetColor(26);
    for (int y = 574; y <= 584; ++y)
      for (int px = x; px <= x + 63; ++px) PutPixel(px, y, 26);
    SetColor(0);
    OutTextXY(x, 575, tc.text);
    for (int y = 568; y <= 590; ++y)
      for (int px = x - 6; px <= x + 82; ++px)
        ASSERT_EQ(shown[static_cast<std::size_t>(y * ScreenWidth + px)], GetPixel(px, y)) << px << "," << y;
    int textPixels = 0;
    for (int y = 575; y <= 582; ++y)
      for (int px = x; px <= x + 71; ++px) textPixels += shown[static_cast<std::size_t>(y * ScreenWidth + px)] == 0;
    EXPECT_GT(textPixels, 0) << "the digits are drawn in colour 0";
    // The box's own corners are cleared, the bar beside it is not.
    EXPECT_NE(shown[static_cast<std::size_t>(574 * ScreenWidth + x - 1)], 26);
    EXPECT_NE(shown[static_cast<std::size_t>(585 * ScreenWidth + x)], 26);
    EXPECT_NE(shown[static_cast<std::size_t>(574 * ScreenWidth + x + 64)], 26);
  }
}

TEST(ShowCounter, OtherPlayersCountersAreLeftAlone) {
  FreshGame();
  Game.CounterText[1] = "00001000";
  ShowCounter(5, 2);
  EXPECT_EQ(Game.CounterText[1].View(), "00001000");
  EXPECT_EQ(GetPixel(100, 574), 0);
  EXPECT_EQ(GetPixel(630, 574), 0);
  EXPECT_EQ(GetPixel(365, 574), 26);
}

}  // namespace
