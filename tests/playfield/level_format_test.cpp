// The level format on its own: bytes to a level and back, with no game state
// and no files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playfield/level_format.h"
#include "support/test_support.h"

namespace {

// Levels whose cells end in every way a run can: a single empty cell between
// walls, a run up to the last cell, a wall in the last cell.
std::vector<Level> SampleLevels() {
  Level walls;
  // Values run from 4 to 202, so none is 0 or large enough to be taken for a run. The odd cells
  // stay empty, and the last one, 5519, is among them.
  for (std::size_t k = 0; k < walls.cells.size(); k += 2) walls.cells[k] = static_cast<std::uint8_t>(4 + k % 200);
  // The third start lies far outside the field on purpose: a Level keeps the 16-bit values as
  // written, and StartInPlay is what limits them.
  walls.starts = {{{5, 2, 0, 1, 0}, {60, 14, 4, -1, 0}, {-7, 300, 32767, 0, -32768}}};
  Level lastCell;
  lastCell.cells.back() = 52;
  lastCell.starts[1] = {69, 16, 2, 0, 1};
  return {walls, lastCell, Level{}};
}

TEST(LevelFormat, DecodingWhatWasEncodedGivesTheSameLevel) {
  for (const Level& level : SampleLevels()) {
    const std::string bytes = EncodeLevel(level);
    const DecodedLevel decoded = DecodeLevel(bytes);
    EXPECT_TRUE(decoded.level == level);
    EXPECT_FALSE(decoded.malformed);
    // Encoding again must give the same bytes, so a level has one written form.
    EXPECT_EQ(EncodeLevel(decoded.level), bytes);
  }
}

TEST(LevelFormat, DecodingTellsWhatItMet) {
  struct Case {
    const char* name;
    std::string bytes;
    int cellValues;
    bool malformed;
    int firstCell, lastCell, firstColumn;
  };
  // cellValues counts the values used up by the cells. Once the data ends or is malformed, each
  // further read gives 0 and fills one cell, so the count reaches FieldCells. 65836 - 65536 = 300,
  // a run of none. The literal after \x1a is split because the escape would otherwise take in the
  // digits 12.
  const std::vector<Case> cases{
      {"one run of every cell", "5820\r\n9\r\n", 1, false, 0, 0, 9},
      {"a run past the last cell", "40\r\n9999\r\n3\r\n", 2, false, 40, 0, 3},
      {"a run of none stores nothing", "300\r\n41\r\n5819\r\n", 3, false, 41, 0, 0},
      {"a 16-bit value: 65836 is 300", "65836\r\n42\r\n5819\r\n", 3, false, 42, 0, 0},
      {"a value that is not a number", "40\r\n12x\r\n41\r\n", FieldCells, true, 40, 0, 0},
      {"hexadecimal and Ctrl-Z", "$2A\r\n5819\r\n\x1a" "12\r\n", 2, false, 42, 0, 0},
      {"an empty file", "", FieldCells, false, 0, 0, 0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const DecodedLevel decoded = DecodeLevel(tc.bytes);
    EXPECT_EQ(decoded.cellValues, tc.cellValues);
    EXPECT_EQ(decoded.malformed, tc.malformed);
    EXPECT_EQ(decoded.level.cells.front(), tc.firstCell);
    EXPECT_EQ(decoded.level.cells.back(), tc.lastCell);
    EXPECT_EQ(decoded.level.starts[0].column, tc.firstColumn);
  }
}

TEST(LevelFormat, DecodingTouchesNoGameState) {
  FreshGame();
  Game.Field[1][1][0] = 77;
  // Loaded into the game, the 5820 would empty this cell.
  DecodeLevel("5820\r\n1\r\n1\r\n0\r\n1\r\n0\r\n");
  EXPECT_EQ(Game.Field[1][1][0], 77);
}

TEST(LevelFormat, StartsInPlay) {
  struct Case {
    StartRecord given;
    int layers;
    StartRecord played;
  };
  // Each value is cut to its low byte before the limits apply: layer -1 is 255, then 2 with three
  // layers, and 256 + 12 is simply 12.
  const std::vector<Case> cases{
      {{10, 5, 2, 1, 0}, 5, {10, 5, 2, 1, 0}},
      {{10, 5, 4, 0, -1}, 2, {10, 5, 1, 0, -1}},
      {{0, 0, 0, 0, 0}, 1, {1, 1, 0, 0, 0}},
      {{70, 17, -1, 5, -9}, 3, {69, 16, 2, 1, -1}},
      {{256 + 12, 256 + 3, 256 + 1, 1, 0}, 5, {12, 3, 1, 1, 0}},
  };
  for (const auto& tc : cases) EXPECT_TRUE(StartInPlay(tc.given, tc.layers) == tc.played) << tc.given.column;
}

}  // namespace
