#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "level_dir.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"
#include "support/test_support.h"

namespace {

// The levels the build made from the maps.
const std::filesystem::path BundledLevels = std::filesystem::path(KIEMURA_BINARY_DIR) / "levels";

// In the order of the file's values. Column and row count from 1, the layer from 0, and the step
// is one cell along one axis.
struct StartRecord {
  int column, row, layer, stepX, stepY;
};

// A level file as it stands, read value by value as the game reads it.
struct RawLevel {
  std::vector<std::uint8_t> cells;  // in file order
  int cellsFilled = 0;              // before the start records begin
  bool hasRunOfNothing = false;     // a 300, which means nothing
  std::array<StartRecord, 3> starts{};
  bool readCleanly = false;
  bool dataAfterStarts = false;
};

RawLevel ReadRaw(const std::string& name) {
  RawLevel level;
  TextFile file;
  if (!file.OpenRead(name, LookIn::AlsoBundledLevels)) return level;
  while (level.cellsFilled < FieldCells && !file.AtEnd()) {
    const int v = file.ReadNumber();
    if (v == 300) level.hasRunOfNothing = true;
    const int count = v > 300 ? v - 300 : (v == 300 ? 0 : 1);
    for (int i = 0; i < count; ++i) level.cells.push_back(v > 300 ? 0 : static_cast<std::uint8_t>(v & 0xFF));
    level.cellsFilled += count;
  }
  for (auto& s : level.starts) {
    s.column = file.ReadNumber();
    s.row = file.ReadNumber();
    s.layer = file.ReadNumber();
    s.stepX = file.ReadNumber();
    s.stepY = file.ReadNumber();
  }
  level.readCleanly = !file.Failed();
  level.dataAfterStarts = !file.AtEnd();
  level.cells.resize(FieldCells);
  return level;
}

std::uint8_t CellOf(const RawLevel& level, int column, int row, int layer) {
  // Layer by layer, then row by row: 1104 is 16 rows of 69 columns. Column 3, row 2, layer 1 is
  // 1104 + 69 + 2 = 1175.
  return level.cells[static_cast<std::size_t>(layer * 1104 + (row - 1) * 69 + (column - 1))];
}

// The bundled files by set letter, each with its level numbers.
std::map<char, std::set<int>> BundledFiles() {
  std::map<char, std::set<int>> sets;
  const std::regex pattern("taso([1-9][0-9]*)([a-z])\\.dat");
  for (const auto& entry : std::filesystem::directory_iterator(BundledLevels)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, m, pattern)) sets[m[2].str()[0]].insert(std::stoi(m[1].str()));
  }
  return sets;
}

class BundledLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshGame();
    // Inside the class the bare name means the fixture itself; the :: picks the path.
    SetBundledLevelDirectory(::BundledLevels);
  }
  LevelDir dir;  // an empty game directory: the bundled files are read
};

TEST_F(BundledLevels, EverySetHasTenLevelsFromOneAndThereAreNoOwnLevels) {
  const auto sets = BundledFiles();
  for (const char set : {'a', 'b', 'c', 'd', 'e'}) {
    SCOPED_TRACE(set);
    // Fatal, because at() below would throw for a missing set.
    ASSERT_TRUE(sets.contains(set));
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(sets.at(set).contains(n)) << "taso" << n << set << ".dat";
  }
  EXPECT_FALSE(sets.contains('o')) << "the own levels are the players' to make";
}

TEST_F(BundledLevels, EveryFileIsWholeAndGivesEveryWormRoomToStart) {
  for (const auto& [letter, numbers] : BundledFiles()) {
    for (const int number : numbers) {
      const std::string name = "taso" + std::to_string(number) + letter + ".dat";
      SCOPED_TRACE(name);
      const RawLevel level = ReadRaw(name);
      ASSERT_TRUE(level.readCleanly) << "every value a plain number";
      // A run that overshoots is caught as well: 305 with two cells left makes the count three too
      // high.
      EXPECT_EQ(level.cellsFilled, FieldCells) << "the cells end exactly at the last cell";
      EXPECT_FALSE(level.hasRunOfNothing);
      EXPECT_FALSE(level.dataAfterStarts) << "nothing after the 15 start values";
      for (const auto v : level.cells)
        if (v == 1 || v == 2 || v == 3 || v == FoodCell) {
          ADD_FAILURE() << "a wall in a worm's or the food's colour: " << int{v};
          break;
        }

      for (int p = 0; p < 3; ++p) {
        const auto& s = level.starts[static_cast<std::size_t>(p)];
        SCOPED_TRACE("worm " + std::to_string(p + 1));
        // Fatal, because these values go into CellOf, which does not check its index.
        ASSERT_TRUE(s.column >= 1 && s.column <= FieldColumns && s.row >= 1 && s.row <= FieldRows && s.layer >= 0 &&
                    s.layer < FieldLayers);
        EXPECT_EQ(std::abs(s.stepX) + std::abs(s.stepY), 1);
        EXPECT_LE(std::max(std::abs(s.stepX), std::abs(s.stepY)), 1);
      }
      // With fewer layers in play a start layer is lowered to the last one:
      // the start cell and the first cell ahead must be free wherever the
      // worm lands, and no two worms may start in one cell.
      for (int layers = 1; layers <= FieldLayers; ++layers) {
        std::set<std::array<int, 3>> taken;
        for (const auto& s : level.starts) {
          // A start on layer 4 with three layers in play lands on min(4, 2) = 2.
          const int z = std::min(s.layer, layers - 1);
          EXPECT_TRUE(taken.insert({s.column, s.row, z}).second) << "two worms start in one cell, " << layers << " layers";
          EXPECT_EQ(CellOf(level, s.column, s.row, z), 0) << "start cell, " << layers << " layers";
          const int c = s.column + s.stepX, r = s.row + s.stepY;
          // Checked before the lookup: column 70 would otherwise read the first cell of the next
          // row.
          if (c >= 1 && c <= FieldColumns && r >= 1 && r <= FieldRows)
            EXPECT_EQ(CellOf(level, c, r, z), 0) << "first step, " << layers << " layers";
          else
            ADD_FAILURE() << "the first step leaves the field";
        }
      }

      // The game's own reader sees the same level.
      Game.LayerCount = 5;
      // LoadLevel is given only the number, so the set letter and layer count must be in Game
      // first. With too few layers the start layers would be lowered and differ from the file's.
      Game.LevelSetLetter = std::string(1, letter);
      LoadLevel(std::to_string(number));
      // Counted and checked once, so a wrong level gives one failure and not one for each cell.
      int differing = 0;
      for (int z = 0; z < FieldLayers; ++z)
        for (int r = 1; r <= FieldRows; ++r)
          for (int c = 1; c <= FieldColumns; ++c)
            differing += Game.Field[c][r][static_cast<std::size_t>(z)] != CellOf(level, c, r, z);
      EXPECT_EQ(differing, 0);
      // Game counts worms from 1, the raw starts from 0.
      for (int p = 1; p <= 3; ++p) {
        const auto& s = level.starts[static_cast<std::size_t>(p - 1)];
        EXPECT_EQ(StartCell(p).column, s.column);
        EXPECT_EQ(StartCell(p).row, s.row);
        EXPECT_EQ(Game.CurrentLayer[p], s.layer);
        EXPECT_EQ(Game.DirX[p], s.stepX);
        EXPECT_EQ(Game.DirY[p], s.stepY);
      }
    }
  }
}

}  // namespace
