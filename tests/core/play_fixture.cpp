/*
 * Puts the global Game into small known states and reads them back. SmallGame goes first, since it
 * resets the game and sets the HeadIndex from which PutWorm counts back; PutWorm then writes the
 * same cells to the ring and to Field, which HeadOf, FieldAt and CellsHolding look up.
 */
#include "play_fixture.h"

#include <cstddef>

#include "support/test_support.h"

void SmallGame(int players, bool wrapAtEdges, int headIndex) {
  FreshGame("wait 60000");
  Game.PlayerCount = static_cast<std::int16_t>(players);
  Game.LayerCount = 5;
  Game.WrapAtEdges = wrapAtEdges;
  Game.LayerJump = true;
  Game.Growth = 20;
  Game.FoodNumber = 1;
  Game.LevelNumber = 1;
  Game.HeadIndex = static_cast<std::int16_t>(headIndex);
  // Slots past the requested players are marked out but still get lives and lengths, so no slot
  // keeps values from an earlier state.
  for (int p = 1; p <= PlayerSlots; ++p) {
    Game.Lives[p] = 5;
    Game.PlayerOut[p] = p > players ? 1 : 0;
    Game.WormLength[p] = 3;
    Game.PendingGrowth[p] = 3;
  }
}

void PutWorm(int player, const std::vector<PlayCell>& tailToHead, int dirX, int dirY) {
  const int n = static_cast<int>(tailToHead.size());
  for (int k = 0; k < n; ++k) {
    const PlayCell& cell = tailToHead[static_cast<std::size_t>(k)];
    // The last cell lands on HeadIndex and the others behind it: three cells with HeadIndex 1 give
    // -1, 0 and 1, and the -1 wraps to RingLength - 1.
    int index = Game.HeadIndex - (n - 1 - k);
    if (index < 0) index += RingLength;
    const auto i = static_cast<std::size_t>(index);
    Game.Column[player][i] = static_cast<std::uint8_t>(cell.column);
    Game.Row[player][i] = static_cast<std::uint8_t>(cell.row);
    Game.Layer[player][i] = static_cast<std::uint8_t>(cell.layer);
    FieldAt(cell) = static_cast<std::uint8_t>(player);
  }
  Game.WormLength[player] = static_cast<std::int16_t>(n);
  Game.PendingGrowth[player] = 0;
  Game.DirX[player] = static_cast<std::int16_t>(dirX);
  Game.DirY[player] = static_cast<std::int16_t>(dirY);
  Game.CurrentLayer[player] = static_cast<std::int16_t>(tailToHead.back().layer);
}

std::uint8_t& FieldAt(const PlayCell& cell) {
  return Game.Field[cell.column][cell.row][static_cast<std::size_t>(cell.layer)];
}

PlayCell HeadOf(int player) {
  const auto i = static_cast<std::size_t>(Game.HeadIndex);
  return {Game.Column[player][i], Game.Row[player][i], Game.Layer[player][i]};
}

int CellsHolding(std::uint8_t value) {
  int n = 0;
  for (const auto& column : Game.Field)
    for (const auto& row : column)
      for (auto cell : row) n += cell == value;
  return n;
}
