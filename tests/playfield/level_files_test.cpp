#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/own_files.h"
#include "core/worm_ring.h"
#include "level_dir.h"
#include "platform/machine/graphics.h"
#include "playfield/level_files.h"
#include "support/test_support.h"

namespace {

// Cell k (from 0) of a level file, where the file lists it.
std::uint8_t CellAt(int k) {
  // The file runs through columns fastest, then rows, then layers: 69 cells a row and 69 * 16 =
  // 1104 a layer. Columns and rows count from 1, layers from 0. The last cell, k = 5519, gives z =
  // 4, then 1103 within the layer, so r = 15 + 1 = 16 and c = 68 + 1 = 69.
  const int z = k / 1104, r = (k % 1104) / 69 + 1, c = k % 69 + 1;
  return Game.Field[c][r][static_cast<std::size_t>(z)];
}

class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshGame();
    // With all five layers in play, a start layer up to 4 is kept as written; a test of the
    // lowering sets its own count.
    Game.LayerCount = 5;
    Game.PlayerCount = 3;
    Game.LevelSet = 1;
    // LoadLevel builds the file name from this letter, so tests that call it directly need it set.
    // FindAndLoadLevel works the letter out from LevelSet instead.
    Game.LevelSetLetter = "a";
  }
  // GoogleTest builds a new fixture for each test, so the directories are in place before SetUp
  // runs and no level file carries over to the next test.
  LevelDir dir;
};

// Cells set apart from 0, by file position.
struct CellCase {
  const char* name;
  std::vector<std::string> cells;
  std::vector<std::pair<int, int>> expected;  // cell k, value
  bool startRecordFollows = true;
};

TEST_F(LevelFiles, CellSectionRunsAndSingleValues) {
  // A run that fits exactly is 300 plus the cells left: after three singles, 5517 remain, hence
  // 5817. A longer run, such as 9000, stops at the last cell. Single values are cut to a byte:
  // -300 + 512 = 212, and 65535 is -1 in 16 bits, so 255.
  const std::vector<CellCase> cases{
      {"one run of every cell", {"5820"}, {}},
      {"singles then a run to the last cell exactly", {"9", "-1", "$FF", "5817"}, {{0, 9}, {1, 255}, {2, 255}}},
      {"a run past the last cell", {"12", "9000"}, {{0, 12}}},
      {"a single value fills the last cell", {"5819", "77"}, {{5519, 77}}},
      {"300 stores nothing", {"300", "5", "5819"}, {{0, 5}}},
      {"a cell takes the low byte of the 16-bit value", {"-300", "65535", "5818"}, {{0, 212}, {1, 255}}},
      {"a short file", {"3", "4"}, {{0, 3}, {1, 4}}, false},
      {"a malformed value ends the data", {"5", "12x", "7"}, {{0, 5}}, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto lines = tc.cells;
    // Left out where the data ends before the cells are full. There these values would be read as
    // cells: after "3", "4" the 7 would land in cell 2.
    if (tc.startRecordFollows) lines.insert(lines.end(), {"7", "5", "1", "1", "0"});
    dir.Write("taso1a.dat", lines);
    for (auto& column : Game.Field)
      for (auto& row : column) row.fill(99);  // nothing may survive from before

    LoadLevel("1");

    std::array<int, FieldCells> want{};
    for (const auto& [k, v] : tc.expected) want[static_cast<std::size_t>(k)] = v;
    // The count goes up only on a mismatch, and just the first five are reported, so one shifted
    // run does not print thousands of failures.
    int wrong = 0;
    for (int k = 0; k < FieldCells; ++k)
      if (CellAt(k) != want[static_cast<std::size_t>(k)] && wrong++ < 5)
        ADD_FAILURE() << "cell " << k << " is " << int{CellAt(k)} << ", expected " << want[static_cast<std::size_t>(k)];
    // The start record is read from the line after the one that filled the last cell.
    EXPECT_EQ(StartCell(1).column, tc.startRecordFollows ? 7 : 1);
    EXPECT_EQ(StartCell(1).row, tc.startRecordFollows ? 5 : 1);
  }
}

TEST_F(LevelFiles, SingleValuesFillLayersRowsAndColumnsInOrder) {
  std::vector<std::string> lines;
  // The remainder stays within 0 to 250, so no value is large enough to be read as a run. As 251
  // divides neither 69 nor 1104, a swapped row or layer shows up as a wrong value.
  for (int k = 0; k < FieldCells; ++k) lines.push_back(std::to_string(k % 251));
  lines.insert(lines.end(), {"69", "16", "4", "-1", "0"});
  dir.Write("taso1a.dat", lines);

  LoadLevel("1");

  EXPECT_EQ(Game.Field[1][1][0], 0);
  EXPECT_EQ(Game.Field[69][1][0], 68);
  EXPECT_EQ(Game.Field[1][2][0], 69);
  EXPECT_EQ(Game.Field[1][1][1], 1104 % 251);
  EXPECT_EQ(Game.Field[69][16][4], 5519 % 251);
  for (int k = 0; k < FieldCells; ++k) ASSERT_EQ(CellAt(k), k % 251) << "cell " << k;
  EXPECT_EQ(StartCell(1), (RingCell{69, 16, 4}));
  EXPECT_EQ(Game.DirX[1], -1);
}

TEST_F(LevelFiles, StartRecordsGoToEachPlayersHeadEntry) {
  // The records follow the cells in player order, five values each. The 999 after the third record
  // must change nothing.
  dir.Write("taso1a.dat", EmptyLevel({"10", "5", "2", "1", "0",  //
                                      "60", "12", "0", "0", "-1",  //
                                      "33", "1", "4", "-1", "0", "999"}));
  LoadLevel("1");
  struct Want {
    int column, row, layer, dirX, dirY;
  };
  const std::array<Want, 3> want{{{10, 5, 2, 1, 0}, {60, 12, 0, 0, -1}, {33, 1, 4, -1, 0}}};
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const auto& w = want[static_cast<std::size_t>(p - 1)];
    EXPECT_EQ(StartCell(p), (RingCell{w.column, w.row, w.layer}));
    EXPECT_EQ(Game.CurrentLayer[p], w.layer);
    EXPECT_EQ(Game.DirX[p], w.dirX);
    EXPECT_EQ(Game.DirY[p], w.dirY);
  }
}

TEST_F(LevelFiles, StartLayerIsLoweredToTheLastLayerInPlay) {
  struct Case {
    int layerCount;
    const char* layer;
    int expected;
  };
  // The layer is cut to its low byte first and only then lowered to LayerCount - 1. So -1 becomes
  // 255 and then 2 with three layers, while 256 becomes 0 and needs no lowering.
  const std::vector<Case> cases{
      {1, "4", 0}, {2, "4", 1}, {3, "4", 2}, {4, "4", 3}, {5, "4", 4},  // every layer count
      {2, "1", 1}, {5, "0", 0},                                          // within range: unchanged
      {3, "-1", 2},                                                      // a byte of 255
      {5, "256", 0},                                                     // a byte of 0
      {4, "261", 3},                                                     // a byte of 5
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string("LayerCount ") + std::to_string(tc.layerCount) + ", layer " + tc.layer);
    Game.LayerCount = static_cast<std::int16_t>(tc.layerCount);
    dir.Write("taso1a.dat", EmptyLevel({"10", "5", tc.layer, "1", "0"}));
    LoadLevel("1");
    EXPECT_EQ(StartCell(1).layer, tc.expected);
    EXPECT_EQ(Game.CurrentLayer[1], tc.expected);
  }
}

// Start values outside the field are held inside it, so no worm can index
// outside Field or start off the screen.
TEST_F(LevelFiles, StartValuesOutsideTheFieldAreHeldInside) {
  struct Case {
    const char* name;
    std::array<const char*, 5> record;
    int column, row, dirX, dirY;
  };
  // Negative numbers end at the far edge, not at 1, because the byte is taken before the limits:
  // -1 is 255, held to column 69, and -5 is 251, held to row 16. Likewise 300 - 256 = 44 and 272 -
  // 256 = 16 are already inside. Steps keep only their sign.
  const std::vector<Case> cases{
      {"column and row 0", {"0", "0", "0", "1", "0"}, 1, 1, 1, 0},
      {"one past the last column and row", {"70", "17", "0", "1", "0"}, 69, 16, 1, 0},
      {"negative column and row", {"-1", "-5", "0", "1", "0"}, 69, 16, 1, 0},
      {"the low byte is used first", {"300", "272", "0", "1", "0"}, 44, 16, 1, 0},
      {"long steps are cut to one cell", {"5", "5", "0", "7", "-3"}, 5, 5, 1, -1},
      {"a worm standing still keeps standing", {"5", "5", "0", "0", "0"}, 5, 5, 0, 0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    dir.Write("taso1a.dat", EmptyLevel({tc.record[0], tc.record[1], tc.record[2], tc.record[3], tc.record[4]}));
    LoadLevel("1");
    EXPECT_EQ(StartCell(1).column, tc.column);
    EXPECT_EQ(StartCell(1).row, tc.row);
    EXPECT_EQ(Game.DirX[1], tc.dirX);
    EXPECT_EQ(Game.DirY[1], tc.dirY);
  }
}

TEST_F(LevelFiles, MissingFileReadsAsAnEmptyFile) {
  // A value left from before shows that the load clears the field even without a file. The missing
  // start values read as 0, which the limits turn into column 1, row 1, layer 0.
  Game.Field[3][3][3] = 40;
  LoadLevel("42");
  EXPECT_EQ(Game.Field[3][3][3], 0);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(StartCell(p), (RingCell{1, 1, 0}));
  }
}

TEST_F(LevelFiles, FileExists) {
  dir.Write("setup.cfg", {"1"});
  EXPECT_TRUE(FileExists("setup.cfg"));
  EXPECT_FALSE(FileExists("pisteet.dat"));
  EXPECT_FALSE(FileExists(""));
}

// A level for discovery: its first cell holds its own number's low byte.
void WriteNumberedLevel(const LevelDir& dir, int number, char letter = 'a') {
  // The remainder keeps the first value a single cell: a plain 999 would be read as a run of 699
  // empty cells. The 5819 then empties the other 5519 cells.
  dir.Write("taso" + std::to_string(number) + letter + ".dat", {std::to_string(number % 256), "5819"});
}

TEST_F(LevelFiles, DiscoverySkipsGapsAndReplaysTheLastLevel) {
  for (int n : {1, 2, 5}) WriteNumberedLevel(dir, n);
  struct Case {
    int start, expected;
  };
  // From 3 the search goes up over the gap to 5. From 6 there is nothing higher, so it falls back
  // to the last level, 5.
  for (const auto& tc : std::vector<Case>{{1, 1}, {2, 2}, {3, 5}, {5, 5}, {6, 5}}) {
    SCOPED_TRACE(tc.start);
    // The flags are set again for each start, since the search clears LevelCleared and must leave
    // GameLoaded alone when it finds a level.
    Game.LevelNumber = static_cast<std::int16_t>(tc.start);
    Game.LevelCleared = true;
    Game.GameLoaded = true;
    FindAndLoadLevel();
    EXPECT_EQ(Game.LevelNumber, tc.expected);
    EXPECT_EQ(Game.LevelText, std::to_string(tc.expected));
    EXPECT_EQ(Game.Field[1][1][0], tc.expected) << "the level's own file is loaded";
    EXPECT_FALSE(Game.LevelsMissing);
    EXPECT_FALSE(Game.LevelCleared);
    EXPECT_TRUE(Game.GameLoaded);
  }
}

TEST_F(LevelFiles, DiscoveryOfASetWithoutFiles) {
  WriteNumberedLevel(dir, 1, 'b');  // another set's level
  for (int start : {1, 0, -4}) {    // a number below 1 scans from 1
    SCOPED_TRACE(start);
    Game.LevelNumber = static_cast<std::int16_t>(start);
    Game.GameLoaded = true;
    Game.LevelCleared = true;
    Game.Field[2][2][0] = 40;
    PutPixel(400, 300, 9);
    TakeScreenChanges();

    FindAndLoadLevel();

    EXPECT_TRUE(Game.LevelsMissing);
    EXPECT_FALSE(Game.GameLoaded);
    EXPECT_FALSE(Game.LevelCleared);
    EXPECT_EQ(Game.LevelNumber, 0);
    EXPECT_EQ(Game.LevelText, "0");
    EXPECT_EQ(Game.Field[2][2][0], 40) << "no level is loaded";
    EXPECT_FALSE(TakeScreenChanges().Any()) << "nothing is drawn";
  }
}

TEST_F(LevelFiles, DiscoveryAboveTheLastLevelNumberTestsNothing) {
  WriteNumberedLevel(dir, 999);
  WriteNumberedLevel(dir, 1000);
  // 999 is the highest number a level can have. The search therefore ignores the file numbered
  // 1000, though it exists, and replays 999, whose first cell is 999 - 3 * 256 = 231.
  Game.LevelNumber = 1000;
  FindAndLoadLevel();
  EXPECT_EQ(Game.LevelNumber, 999);
  EXPECT_FALSE(Game.LevelsMissing);
  EXPECT_EQ(Game.Field[1][1][0], 999 % 256);
}

TEST_F(LevelFiles, LevelFileNamesUsePlainNumbersAndTheSetLetter) {
  dir.Write("taso0007a.dat", {"99", "5819"});
  dir.Write("taso07a.dat", {"98", "5819"});
  Game.LevelNumber = 1;
  FindAndLoadLevel();
  EXPECT_TRUE(Game.LevelsMissing) << "padded numbers are never looked for";

  dir.Write("taso7a.dat", {"7", "5819"});
  Game.LevelNumber = 7;
  FindAndLoadLevel();
  EXPECT_EQ(Game.LevelNumber, 7);
  EXPECT_EQ(Game.Field[1][1][0], 7);

  const std::array<char, 6> letters{'a', 'b', 'c', 'd', 'e', 'o'};
  for (int set = 1; set <= 6; ++set) {
    SCOPED_TRACE(set);
    // Numbers 11 to 16 lie above the start number 8, so each set's level is reached only by
    // searching upwards with that set's letter. Set 6 uses the letter o.
    WriteNumberedLevel(dir, 10 + set, letters[static_cast<std::size_t>(set - 1)]);
    Game.LevelSet = static_cast<std::int16_t>(set);
    Game.LevelNumber = 8;
    FindAndLoadLevel();
    EXPECT_EQ(Game.LevelSetLetter, std::string(1, letters[static_cast<std::size_t>(set - 1)]));
    EXPECT_EQ(Game.LevelNumber, 10 + set);
  }
}

// A set is played from the game directory alone when it holds any level of
// the set, otherwise from the bundled levels alone; the own levels only ever
// from the game directory.
TEST_F(LevelFiles, ASetsLevelsComeFromOneDirectory) {
  struct Case {
    const char* name;
    std::vector<std::string> own, bundled;
    int set, start;
    int found;        // 0: the set is missing
    bool fromOwn;
  };
  const std::vector<Case> cases{
      {"no own levels: the bundled ones", {}, {"taso1a.dat", "taso2a.dat"}, 1, 2, 2, false},
      {"an own level 1 is followed by itself, not a bundled 2", {"taso1a.dat"}, {"taso1a.dat", "taso2a.dat"}, 1, 2, 1, true},
      {"an own level 3 alone starts the set", {"taso3a.dat"}, {"taso1a.dat", "taso2a.dat"}, 1, 1, 3, true},
      {"another set's own level does not count", {"taso1b.dat"}, {"taso1a.dat"}, 1, 1, 1, false},
      {"a name in capitals counts", {"TASO1A.DAT"}, {"taso2a.dat"}, 1, 2, 1, true},
      {"a padded number is no level of the set", {"taso01a.dat"}, {"taso1a.dat"}, 1, 1, 1, false},
      {"the own levels are never bundled", {}, {"taso1o.dat"}, 6, 1, 0, false},
      {"own levels of set o", {"taso2o.dat"}, {}, 6, 1, 2, true},
      {"no file anywhere", {"taso1a.dat"}, {"taso1a.dat"}, 2, 1, 0, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Takes over from the fixture's dir for this case. Its destructor puts the game directory back
    // to ".", not to the fixture's, so code after the loop cannot count on dir.
    LevelDir here;
    // The first cell tells where the file was read from.
    for (const auto& name : tc.own) here.Write(name, {"100", "5819"});
    for (const auto& name : tc.bundled) here.WriteBundled(name, {"200", "5819"});
    Game.LevelSet = static_cast<std::int16_t>(tc.set);
    Game.LevelNumber = static_cast<std::int16_t>(tc.start);
    Game.GameLoaded = true;
    // Neither 100 nor 200, so a case that finds a level passes only if a file was really read.
    Game.Field[1][1][0] = 7;

    FindAndLoadLevel();

    EXPECT_EQ(Game.LevelsMissing, tc.found == 0);
    EXPECT_EQ(Game.LevelNumber, tc.found);
    if (tc.found != 0) {
      EXPECT_EQ(Game.Field[1][1][0], tc.fromOwn ? 100 : 200);
    }
  }
}

// Every test of a level file by name keeps to the rule, and so does reading one.
TEST_F(LevelFiles, ALevelOfTheSetsOtherDirectoryIsNoFile) {
  dir.Write("taso1a.dat", {"100", "5819"});
  dir.WriteBundled("taso2a.dat", {"200", "5819"});
  dir.WriteBundled("taso1b.dat", {"201", "5819"});
  EXPECT_TRUE(FileExists("taso1a.dat"));
  // The file is there, but taso1a.dat in the game directory claims the whole of set a, which hides
  // its bundled levels. Set b has no own level, so its bundled file still counts.
  EXPECT_FALSE(FileExists("taso2a.dat"));
  EXPECT_TRUE(FileExists("taso1b.dat"));
  EXPECT_TRUE(LevelSetInGameDirectory('a'));
  EXPECT_FALSE(LevelSetInGameDirectory('b'));
  Game.LevelSetLetter = "a";
  Game.Field[1][1][0] = 7;
  LoadLevel("2");
  EXPECT_EQ(Game.Field[1][1][0], 0) << "read like a missing file";
}

TEST_F(LevelFiles, LevelNumbersOfFileNames) {
  struct Case {
    const char* name;
    char set;
    int number;
  };
  // 0 stands for "not a level of this set". Only 1 to 999 without leading zeros count, the whole
  // name must match, and capitals are accepted.
  const std::vector<Case> cases{
      {"taso1a.dat", 'a', 1},   {"taso999e.dat", 'e', 999}, {"TASO12O.DAT", 'o', 12}, {"taso1a.dat", 'b', 0},
      {"taso0a.dat", 'a', 0},   {"taso01a.dat", 'a', 0},    {"taso1000a.dat", 'a', 0}, {"tasoa.dat", 'a', 0},
      {"taso1a.dat.bak", 'a', 0}, {"taso-1a.dat", 'a', 0},  {"", 'a', 0},
  };
  for (const auto& tc : cases) EXPECT_EQ(LevelNumberOfFile(tc.name, tc.set), tc.number) << tc.name;
}

// The names the platform is told are the game's own, in any case: what a
// recording may list of the game directory and what a net game's host
// shares of it, and nothing else kept there.
TEST(OwnFiles, TheGamesOwnFileNames) {
  const struct {
    const char* name;
    bool own;
  } cases[] = {
      {"setup.cfg", true},   {"SAVE.CFG", true},     {"save.001", true},     {"Save.005", true},
      {"pisteet.dat", true}, {"taso1a.dat", true},   {"TASO0007Z.DAT", true}, {"save.006", false},
      {"save.000", false},   {"setup.cfg~", false},  {"tasoa.dat", false},   {"taso1.dat", false},
      {"taso1a.txt", false}, {"diary.txt", false},   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnGameFile(c.name), c.own) << c.name;
}

TEST_F(LevelFiles, AFoundLevelIsDrawn) {
  Game.TopView = true;
  dir.Write("taso1a.dat", {"44", "5819"});
  Game.LevelNumber = 1;
  FindAndLoadLevel();
  EXPECT_EQ(GetPixel(30, 10), 15) << "the frame of layer 0";
  // A filled cell shows its own value as the colour. The pixel 6 to the right belongs to the next
  // column, where the empty cell shows as 255, not 0.
  EXPECT_EQ(GetPixel(32, 11), 44) << "cell (1, 1, 0)";
  EXPECT_EQ(GetPixel(38, 11), 255) << "cell (2, 1, 0)";
}

}  // namespace
