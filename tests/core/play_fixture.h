// Small hand-made play states for the step, steering and painting tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/game_state.h"

struct PlayCell {
  int column = 0, row = 0, layer = 0;
  friend bool operator==(const PlayCell&, const PlayCell&) = default;
  friend std::ostream& operator<<(std::ostream& out, const PlayCell& cell) {
    return out << "(" << cell.column << ", " << cell.row << ", " << cell.layer << ")";
  }
};

// A fresh headless game ready to step: players 1..players in play, the rest
// out, five layers, Growth 20, food number 1, HeadIndex at headIndex. The
// script keeps the headless clock running for a minute.
void SmallGame(int players, bool wrapAtEdges = true, int headIndex = 3);

// Lays a moving worm out on the field: body from tail to head, written into
// the ring up to HeadIndex and into Field, with no growth pending.
void PutWorm(int player, const std::vector<PlayCell>& tailToHead, int dirX, int dirY);

std::uint8_t& FieldAt(const PlayCell& cell);
PlayCell HeadOf(int player);  // ring entry HeadIndex
int CellsHolding(std::uint8_t value);  // cells of Field with this value
