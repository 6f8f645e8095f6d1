// The level file format: the cells of the five layers and the three worm
// starts, decoded from a level file's bytes and encoded back. Pure: no game
// state and no files; the game, the level tool and the tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game_state.h"

// A worm's start as a level file gives it: column, row, layer and the steps
// it moves by at each step.
struct StartRecord {
  int column = 0, row = 0, layer = 0, stepX = 0, stepY = 0;
  friend bool operator==(const StartRecord&, const StartRecord&) = default;
};

// A whole level: the cells in file order (layer, row, column) and the starts
// of players 1, 2 and 3.
struct Level {
  std::array<std::uint8_t, FieldCells> cells{};
  std::array<StartRecord, PlayerSlots> starts{};
  std::uint8_t& At(int column, int row, int layer) { return cells[Index(column, row, layer)]; }
  std::uint8_t At(int column, int row, int layer) const { return cells[Index(column, row, layer)]; }
  static std::size_t Index(int column, int row, int layer) {
    return static_cast<std::size_t>(layer * FieldColumns * FieldRows + (row - 1) * FieldColumns + (column - 1));
  }
  friend bool operator==(const Level&, const Level&) = default;
};

// A level as read from a file's bytes, with what the reading met (the game
// uses a file exactly as read; the level tool tells what it met).
struct DecodedLevel {
  Level level;
  int cellValues = 0;      // values read for the cells, up to the one that filled the last cell
  bool malformed = false;  // a value that is not a number: it and every later one read as 0
};

// Every value read by the game's number rule as a 16-bit number: a cell takes
// its low byte, a value of 301 or more is a run of (value - 300) empty cells,
// the starts follow the 5520 cells. Missing values read as 0. The starts are
// kept as the file gives them.
DecodedLevel DecodeLevel(std::string_view bytes);
// One value a line, runs of empty cells as 300 + their length, then the start
// records, CR LF line ends.
std::string EncodeLevel(const Level& level);
// A start as the game plays it with `layers` in play: column and row take
// their low byte and are held inside the field, a layer byte above the last
// layer in play becomes the last layer, and steps are cut to one cell.
StartRecord StartInPlay(const StartRecord& start, int layers);
