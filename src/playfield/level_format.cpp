#include "playfield/level_format.h"

#include <algorithm>

#include "platform/machine/text_file.h"

namespace {

// A value of at least this many is a run of (value - RunBase) empty cells.
constexpr int RunBase = 300;

std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

DecodedLevel DecodeLevel(std::string_view bytes) {
  DecodedLevel decoded;
  TextFile file;
  file.OpenBytes(std::string(bytes));
  // Every number of a level file is 16-bit.
  const auto next = [&file] { return static_cast<std::int16_t>(file.ReadNumber()); };

  // The cells: layer by layer, row by row, column by column.
  auto& cells = decoded.level.cells;
  int k = 0;
  while (k < FieldCells) {
    const int v = next();
    decoded.cellValues += 1;
    if (v < RunBase) {
      cells[static_cast<std::size_t>(k)] = LowByte(v);
      ++k;
    } else {
      // A run of empty cells (the cells start empty); 300 is a run of none.
      // A run past the last cell ends there.
      k += std::min(v - RunBase, FieldCells - k);
    }
  }

  // The start records: column, row, layer, column step and row step of each worm.
  for (auto& start : decoded.level.starts) {
    start.column = next();
    start.row = next();
    start.layer = next();
    start.stepX = next();
    start.stepY = next();
  }
  decoded.malformed = file.Failed();
  return decoded;
}

std::string EncodeLevel(const Level& level) {
  std::string out;
  const auto line = [&](int v) {
    out += std::to_string(v);
    out += "\r\n";
  };
  for (int k = 0; k < FieldCells;) {
    const auto value = level.cells[static_cast<std::size_t>(k)];
    if (value != EmptyCell) {
      line(value);
      ++k;
      continue;
    }
    int run = 1;
    while (k + run < FieldCells && level.cells[static_cast<std::size_t>(k + run)] == EmptyCell) ++run;
    line(run > 1 ? RunBase + run : 0);
    k += run;
  }
  for (const auto& s : level.starts)
    for (const int v : {s.column, s.row, s.layer, s.stepX, s.stepY}) line(v);
  return out;
}

StartRecord StartInPlay(const StartRecord& start, int layers) {
  // The file's numbers may be anything: a short file (all 0) starts the worm
  // at column 1, row 1; a negative layer is a byte of 128 or more, so it
  // becomes the last layer. Steps 0 and 0 are kept: like every worm it moves
  // by its steps at each step, onto its own cell, so unless it is steered in
  // its first step it dies at its second.
  const int lastLayer = std::clamp(layers, 1, FieldLayers) - 1;
  return {std::clamp<int>(LowByte(start.column), 1, FieldColumns), std::clamp<int>(LowByte(start.row), 1, FieldRows),
          std::min<int>(LowByte(start.layer), lastLayer), std::clamp(start.stepX, -1, 1), std::clamp(start.stepY, -1, 1)};
}
