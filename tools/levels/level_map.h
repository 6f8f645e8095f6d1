// Readable level maps: text with a legend, the three worm starts and up to
// five layers of 16 rows x 69 characters, turned into level files and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

struct StartRecord {
  int column = 0, row = 0, layer = 0, stepX = 0, stepY = 0;
  friend bool operator==(const StartRecord&, const StartRecord&) = default;
};

// A whole level: the cells in file order (layer, row, column) and the starts.
struct Level {
  std::array<std::uint8_t, FieldCells> cells{};
  std::array<StartRecord, PlayerSlots> starts{};
  std::uint8_t& At(int column, int row, int layer) { return cells[Index(column, row, layer)]; }
  std::uint8_t At(int column, int row, int layer) const { return cells[Index(column, row, layer)]; }
  static std::size_t Index(int column, int row, int layer) {
    return static_cast<std::size_t>(layer * FieldColumns * FieldRows + (row - 1) * FieldColumns + (column - 1));
  }
};

// A map's first error, with its line and column (1-based; column 0 when the
// whole line is meant, line 0 when the whole map is).
struct MapError {
  int line = 0, column = 0;
  std::string what;
};

struct ParsedMap {
  std::optional<Level> level;
  MapError error;
};

// The largest map or level file the tool takes.
inline constexpr std::size_t MaxInputBytes = 1 << 20;

ParsedMap ParseMap(std::string_view text);
// The level file: one value a line, runs of empty cells as 300 + length,
// then the start records, CR LF line ends.
std::string EncodeLevel(const Level& level);
// The map of a level; building it gives the same cells and starts.
std::string ShowLevel(const Level& level, std::string_view title);
