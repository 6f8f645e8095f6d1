#include "core/live_drawing.h"

#include <cstddef>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "platform/machine/graphics.h"
#include "playfield/field_colours.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"

namespace {

constexpr int CounterStride = 265;  // from one player's counter to the next

}  // namespace

void EraseTails() {
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    SetColor(FieldBaseColour);
    if (Game.PlayerOut[p] != 0) {
      SetColor(1);
      continue;
    }
    // Only a cell the step released: none while the worm still grows, and
    // none that still holds something (a start cell that was never the
    // worm's keeps its wall or another worm).
    const RingCell tail = RingEntry(p, Game.TailIndex[p]);
    const auto held = [&] {
      const std::uint8_t v = Game.Field[tail.column][tail.row][static_cast<std::size_t>(tail.layer)];
      return v != EmptyCell && v != FoodCell;
    };
    if (Game.PendingGrowth[p] == 0 && tail.OnField() && !held()) {
      FillCell(tail.column, tail.row, tail.layer);
      // A worm that ate later in this step may have had the next food put on
      // this very cell: its digit goes back on top, as a full redraw shows it.
      if (Game.Field[tail.column][tail.row][static_cast<std::size_t>(tail.layer)] == FoodCell)
        DrawCellMark(Game.FoodNumber, static_cast<std::int16_t>(tail.column), static_cast<std::int16_t>(tail.row),
                     static_cast<std::int16_t>(tail.layer));
      if (Game.GridVisible) {
        SetColor(LightGrey);
        DrawCellGridBorder(tail.column, tail.row, tail.layer);
        SetColor(0);
      }
    }
    SetColor(1);
  }
}

void DrawHeads() {
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    const RingCell head = RingEntry(p, Game.HeadIndex);
    if (Game.PlayerOut[p] == 0 && head.OnField()) {
      SetColor(p);
      FillCell(head.column, head.row, head.layer);
    }
    SetColor(1);
  }
}

void ShowCounter(std::int32_t value, int player) {
  if (player < 1 || player > PlayerSlots) return;
  Game.CounterText[player] = CounterDigits(value);
  const int x = 100 + CounterStride * (player - 1);
  SetColor(StatusBarFace);
  for (int y = 574; y <= 584; ++y) Line(x, y, x + 63, y);
  SetColor(StatusBarText);
  OutTextXY(x, 575, Game.CounterText[player]);
}
