/*
 * Paints the field screen from the shared Game state. A full redraw clears the screen and works
 * from back to front: layer frames, cells, the bar's frame and contents, then the guide grid if it
 * is on. The grid and the status bar can also be drawn alone, over what is already there; the bar
 * rebuilds Game.CounterText before printing it.
 */
#include "playfield/field_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "playfield/bevel_box.h"
#include "playfield/field_colours.h"
#include "playfield/field_geometry.h"

namespace {

constexpr int BarTextY = 575;
constexpr int PlayerBlockWidth = 265;  // each player's block lies this far right of the one before

void DrawTopViewFrame(int y) {
  SetColor(White);
  Rectangle(30, y + 10, 447, y + 108);
  SetColor(LightGrey);
  Rectangle(31, y + 11, 446, y + 107);
  SetColor(DarkGrey);
  Rectangle(32, y + 12, 445, y + 106);
}

// The slanted layer seen from the front: its outline, then a slab five pixels
// thick below it and along its right side, shaded white, light and dark grey.
void DrawSideViewFrame(int y) {
  SetColor(White);
  Line(100, y + 11, 791, y + 11);
  Line(3, y + 108, 694, y + 108);
  Line(791, y + 11, 694, y + 108);
  Line(100, y + 11, 3, y + 108);
  constexpr std::array<int, 5> slabColours{White, LightGrey, LightGrey, DarkGrey, DarkGrey};
  // The slab ends at y + 113, short of the next layer's outline at y + 121.
  for (int j = 1; j <= 5; ++j) {
    SetColor(slabColours[static_cast<std::size_t>(j - 1)]);
    Line(3, y + 108 + j, 694, y + 108 + j);
  }
  for (int j = 1; j <= 5; ++j) {
    SetColor(slabColours[static_cast<std::size_t>(j - 1)]);
    Line(791, y + 11 + j, 694, y + 108 + j);
  }
  SetColor(White);
}

void DrawCells(int layer) {
  for (int r = 1; r <= FieldRows; ++r) {
    for (int c = 1; c <= FieldColumns; ++c) {
      const std::uint8_t value = Game.Field[c][r][static_cast<std::size_t>(layer)];
      // Any value but EmptyCell is itself the palette entry.
      SetColor(value == EmptyCell ? FieldBaseColour : value);
      FillCell(c, r, layer);
      if (value == FoodCell)
        DrawCellMark(Game.FoodNumber, static_cast<std::int16_t>(c), static_cast<std::int16_t>(r),
                     static_cast<std::int16_t>(layer));
    }
  }
}

}  // namespace

std::string CounterDigits(std::int32_t value) {
  const std::string digits = std::to_string(value);
  // This 0 goes in before the padding: 1234 becomes 00001234, while 12345678 grows to nine
  // characters.
  std::string text = "0" + digits;
  if (text.size() < 8) text.insert(0, 8 - text.size(), '0');
  return text;
}

void DrawFieldScreen() {
  ClearDevice();
  SetColor(White);
  const int layers = LayersInPlay();
  for (int z = 0; z < layers; ++z) {
    if (Game.TopView)
      DrawTopViewFrame(110 * z);
    else
      DrawSideViewFrame(110 * z);
  }
  // Cells go over the frames' inner lines: in the top view they fill x 32 to 445, y + 11 to y +
  // 106.
  for (int z = 0; z < layers; ++z) DrawCells(z);
  DrawBevelFrame(10, 560, 790, 595);
  DrawStatusBar();
  // Last, because the cell fills would cover the grid lines.
  if (Game.GridVisible) DrawGuideGrid();
}

void DrawGuideGrid() {
  SetColor(LightGrey);
  const int layers = LayersInPlay();
  for (int z = 0; z < layers; ++z) DrawLayerGrid(z);
}

void DrawStatusBar() {
  // Held to PlayerSlots so that p - 1 stays inside labels.
  const int players = std::clamp<int>(Game.PlayerCount, 1, PlayerSlots);
  for (int p = 1; p <= players; ++p)
    Game.CounterText[p] = CounterDigits(Game.SiegeMode ? Game.SurvivalTicks[p] : Game.Score[p]);

  SetColor(StatusBarFace);
  // Wipes the old text; the area is the bar frame's innermost rectangle, 10 pixels in from its
  // outer edge.
  for (int y = 570; y <= 585; ++y) Line(20, y, 780, y);

  static constexpr std::array<std::string_view, PlayerSlots> labels{"Player1 :", "PLAYER2 :", "PLAYER3 :"};
  SetColor(StatusBarText);
  for (int p = 1; p <= players; ++p) {
    // Player 3 gets 530, which puts that counter at 630.
    const int x = PlayerBlockWidth * (p - 1);
    SetTextStyle(DefaultFont, HorizDir, 1);
    OutTextXY(25 + x, BarTextY, labels[static_cast<std::size_t>(p - 1)]);
    OutTextXY(100 + x, BarTextY, Game.CounterText[p]);
    OutTextXY(170 + x, BarTextY, "LIVES :");
    OutTextXY(230 + x, BarTextY, std::to_string(Game.Lives[p]));
  }
}
