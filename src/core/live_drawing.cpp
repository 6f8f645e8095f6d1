#include "core/live_drawing.h"

#include <cstddef>

#include "core/game_state.h"
#include "platform/graphics.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"

namespace {

constexpr int EmptyColour = 255;
constexpr int GridColour = 7;
constexpr int CounterBoxColour = 26;
constexpr int CounterTextColour = 0;
constexpr int CounterStride = 265;  // from one player's counter to the next

struct Entry {
  int column = 0, row = 0, layer = 0;
  // Entries of a fresh attempt hold column and row 0: no cell to paint.
  bool HoldsCell() const {
    return column >= 1 && column <= FieldColumns && row >= 1 && row <= FieldRows && layer >= 0 &&
           layer < FieldLayers;
  }
};

Entry RingEntry(int player, int index) {
  if (index < 0 || index >= RingLength) return {};
  const auto i = static_cast<std::size_t>(index);
  return {Game.Column[player][i], Game.Row[player][i], Game.Layer[player][i]};
}

int Players() { return Game.PlayerCount < PlayerSlots ? Game.PlayerCount : PlayerSlots; }

}  // namespace

void EraseTails() {
  for (int p = 1; p <= Players(); ++p) {
    SetColor(EmptyColour);
    if (Game.PlayerOut[p] != 0) {
      SetColor(1);
      continue;
    }
    // Only a cell the step released: none while the worm still grows.
    const Entry tail = RingEntry(p, Game.TailIndex[p]);
    if (Game.PendingGrowth[p] == 0 && tail.HoldsCell()) {
      FillCell(tail.column, tail.row, tail.layer);
      // A worm that ate later in this step may have had the next food put on
      // this very cell: its digit goes back on top, as a full redraw shows it.
      if (Game.Field[tail.column][tail.row][static_cast<std::size_t>(tail.layer)] == FoodCell)
        DrawCellMark(Game.FoodNumber, static_cast<std::int16_t>(tail.column), static_cast<std::int16_t>(tail.row),
                     static_cast<std::int16_t>(tail.layer));
      if (Game.GridVisible) {
        SetColor(GridColour);
        DrawCellGridBorder(tail.column, tail.row, tail.layer);
        SetColor(0);
      }
    }
    SetColor(1);
  }
}

void DrawHeads() {
  for (int p = 1; p <= Players(); ++p) {
    const Entry head = RingEntry(p, Game.HeadIndex);
    if (Game.PlayerOut[p] == 0 && head.HoldsCell()) {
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
  SetColor(CounterBoxColour);
  for (int y = 574; y <= 584; ++y) Line(x, y, x + 63, y);
  SetColor(CounterTextColour);
  OutTextXY(x, 575, Game.CounterText[player]);
}
