#include "core/tick.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/game_state.h"
#include "core/worm_moves.h"
#include "core/worm_ring.h"
#include "platform/machine/timer.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"

namespace {

using Cell = RingCell;

std::uint8_t& FieldAt(const Cell& cell) {
  return Game.Field[cell.column][cell.row][static_cast<std::size_t>(cell.layer)];
}

// A ring index brought back into 0..700, whatever a loaded state held.
int RingWrap(int index) {
  index %= RingLength;
  return index < 0 ? index + RingLength : index;
}

void Kill(int player) {
  Game.SomeoneDied = true;
  Game.PlayerDied[player] = 1;
}

// Both worms die when another worm's entry h already holds this head: two
// heads met in one cell in this step. Only the worms in play that moved
// before this one wrote entry h in this step; in the others it still holds a
// cell from 701 steps ago or a start cell, which is no meeting.
void HeadOnTest(int p, int h, const Cell& head) {
  for (int q = 1; q < p; ++q) {
    if (Game.PlayerOut[q] != 0 || RingEntry(q, h) != head) continue;
    Game.PlayerDied[p] = 1;
    Game.PlayerDied[q] = 1;
  }
}

// A score stops at the largest 32-bit value instead of overflowing (a
// loaded save may hold any score).
void AddFoodScore(int p) {
  constexpr std::int32_t FoodScore = 1000;
  constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();
  Game.Score[p] = Game.Score[p] > Highest - FoodScore ? Highest : Game.Score[p] + FoodScore;
}

void Eat(int p) {
  AddFoodScore(p);
  Game.FoodNumber += 1;
  if (Game.FoodNumber == 10) {
    Game.LevelCleared = true;
    for (int q = 1; q <= PlayerSlots; ++q)
      if (Game.PlayerOut[q] == 0) Game.Lives[q] += 1;
    Game.LevelNumber += 1;
  }
  PlaceFood(Game.FoodNumber);
  if (!Game.NoGrowth) {
    Game.PendingGrowth[p] += Game.Growth;
    Game.WormLength[p] += Game.Growth;
  }
}

void AdvanceWorm(int p, int h0, int h) {
  Game.SurvivalTicks[p] += 1;
  if (Game.PendingGrowth[p] > 0) Game.PendingGrowth[p] -= 1;
  Game.TailIndex[p] = static_cast<std::int16_t>(RingWrap(h - Game.WormLength[p]));

  const NextHead next =
      NextHeadCell(RingEntry(p, h0), Game.DirX[p], Game.DirY[p], Game.CurrentLayer[p], Game.WrapAtEdges, LayersInPlay());
  if (next.hitEdge) Kill(p);
  const Cell head = next.cell;
  SetRingEntry(p, h, head);

  std::uint8_t& cell = FieldAt(head);
  const std::uint8_t value = cell;
  if (value != EmptyCell && value != FoodCell) {
    Kill(p);
    HeadOnTest(p, h, head);
  }
  if (value == FoodCell && !Game.SiegeMode) {
    cell = static_cast<std::uint8_t>(p);
    Eat(p);
  }
  if (Game.DeathsCancelled && Game.SomeoneDied) {
    Game.SomeoneDied = false;
    Game.PlayerDied.Fill(0);
  }
  if (Game.SomeoneDied) return;

  cell = static_cast<std::uint8_t>(p);
  if (Game.PendingGrowth[p] == 0 && !Game.SiegeMode && !Game.EndlessGrowth) {
    // An entry that holds no cell (or a damaged one) releases nothing, and
    // nor does a cell that is not this worm's: the start cell is in the ring
    // but never marked, and may hold a wall, the food or another worm by now.
    const Cell tail = RingEntry(p, Game.TailIndex[p]);
    if (tail.OnField() && FieldAt(tail) == p) FieldAt(tail) = EmptyCell;
  }
}

}  // namespace

void AdvanceWorms() {
  const int h0 = RingWrap(Game.HeadIndex);
  const int h = RingWrap(h0 + 1);
  Game.HeadIndex = static_cast<std::int16_t>(h);
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    if (Game.PlayerOut[p] != 0) continue;
    AdvanceWorm(p, h0, h);
  }
}

void PlaceFood(std::int16_t number) {
  const int layers = LayersInPlay();
  // Without an empty cell the draws below would never end: no food then.
  bool anyEmpty = false;
  for (int c = 1; c <= FieldColumns && !anyEmpty; ++c)
    for (int r = 1; r <= FieldRows && !anyEmpty; ++r)
      for (int z = 0; z < layers && !anyEmpty; ++z)
        anyEmpty = Game.Field[c][r][static_cast<std::size_t>(z)] == EmptyCell;
  if (!anyEmpty) return;

  Randomize();
  Cell cell;
  do {
    cell.column = Random(FieldColumns) + 1;
    cell.row = Random(FieldRows) + 1;
    cell.layer = Random(layers);
  } while (FieldAt(cell) != EmptyCell);
  FieldAt(cell) = FoodCell;
  DrawCellMark(number, static_cast<std::int16_t>(cell.column), static_cast<std::int16_t>(cell.row),
               static_cast<std::int16_t>(cell.layer));
}
