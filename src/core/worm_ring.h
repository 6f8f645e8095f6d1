// The worms' ring of body cells, read and written one entry at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/game_state.h"

struct RingCell {
  int column = 0, row = 0, layer = 0;
  friend bool operator==(const RingCell&, const RingCell&) = default;
  // Entries of a fresh attempt hold column and row 0: no cell.
  bool OnField() const {
    return column >= 1 && column <= FieldColumns && row >= 1 && row <= FieldRows && layer >= 0 &&
           layer < FieldLayers;
  }
};

// Entry index of a player's ring; an index outside 0..700 holds no cell.
inline RingCell RingEntry(int player, int index) {
  if (index < 0 || index >= RingLength) return {};
  const auto i = static_cast<std::size_t>(index);
  return {Game.Column[player][i], Game.Row[player][i], Game.Layer[player][i]};
}

inline void SetRingEntry(int player, int index, const RingCell& cell) {
  if (index < 0 || index >= RingLength) return;
  const auto i = static_cast<std::size_t>(index);
  Game.Column[player][i] = static_cast<std::uint8_t>(cell.column);
  Game.Row[player][i] = static_cast<std::uint8_t>(cell.row);
  Game.Layer[player][i] = static_cast<std::uint8_t>(cell.layer);
}

// The entry every attempt starts from: the level puts each worm's start cell
// here, and the first step's heads follow it.
inline constexpr int StartEntry = 3;
inline RingCell StartCell(int player) { return RingEntry(player, StartEntry); }
inline void SetStartCell(int player, const RingCell& cell) { SetRingEntry(player, StartEntry, cell); }

// The players whose worms are in play: 1..PlayerCount, never past the three seats.
inline int PlayersInPlay() { return Game.PlayerCount < PlayerSlots ? Game.PlayerCount : PlayerSlots; }
