#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "level_check.h"
#include "level_map.h"
#include "level_stats.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"
#include "support/game_files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The build and source directories come in as string macros from the build, so the program must be
// built before the tests that start it.
const fs::path Tool = fs::path(KIEMURA_BINARY_DIR) / "kiemurakilpa-levels";
const fs::path Maps = fs::path(KIEMURA_SOURCE_DIR) / "levels" / "maps";
const fs::path BuiltLevels = fs::path(KIEMURA_BINARY_DIR) / "levels";

// One map row of 69 empty cells. The cases cut and join pieces of it, and every joined row has to
// come out at 69 characters again.
const std::string EmptyRow(69, '.');

// A map: a legend, three starts and the given rows of layer 0 (the rest of
// its 16 rows empty).
std::string MapText(const std::vector<std::string>& rows, const std::string& head = "wall # 52\n",
                    const std::string& starts = "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 10 0 1 0\n") {
  std::string text = "# a test map\n" + head + starts + "layer 0\n";
  // Rows past the 16th are dropped here, so a case that wants a 17th row appends it to the
  // finished text.
  for (int r = 0; r < FieldRows; ++r) text += (r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : EmptyRow) + "\n";
  return text;
}

// Columns count from 1, as in the maps. Passing another row as base lets calls nest: Row(1, '#',
// Row(3, '=')) begins "#.=".
std::string Row(int column, char c, const std::string& base = EmptyRow) {
  std::string row = base;
  row[static_cast<std::size_t>(column - 1)] = c;
  return row;
}

// A file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture for each test, so files never carry over from one test to the
// next.
class LevelTool : public ::testing::Test {
 protected:
  // A fatal failure in FreshGame counts as one of SetUp, and GoogleTest then skips the test body.
  void SetUp() override { FreshGame(); }
  void Put(const std::string& name, const std::string& bytes) const { dir.Write(name, bytes); }
  fs::path In(const std::string& name) const { return dir.Path() / name; }

  struct Run {
    // Stays -1 when the command did not end by a normal exit.
    int status = -1;
    std::string out, err;
  };
  // The arguments go to the shell unquoted, so it splits them at spaces: "show a b" passes two
  // file names. Relative names resolve in the temporary directory, and each run overwrites the
  // output files of the one before.
  Run Start(const std::string& arguments) const {
    const fs::path out = dir.Path() / "stdout", err = dir.Path() / "stderr";
    const std::string command = "cd '" + dir.Path().string() + "' && '" + Tool.string() + "' " + arguments + " >'" +
                                out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }

  TempGameDir dir;
};

TEST_F(LevelTool, MapErrorsNameTheirLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    int line, column;
    const char* what;
  };
  std::vector<std::string> unknown{EmptyRow, Row(30, 'x')};
  std::vector<std::string> narrow{EmptyRow, EmptyRow, EmptyRow.substr(0, 68)};
  std::vector<std::string> notText{Row(7, '\x01')};
  std::vector<std::string> badUtf8{Row(9, '\xC3')};
  const std::vector<Case> cases{
      {"a character without a wall line", MapText(unknown), 8, 30, "has no wall line"},
      {"a row too short", MapText(narrow), 9, 0, "68 characters, not 69"},
      {"a control byte in a row", MapText(notText), 7, 7, "not text"},
      {"a broken UTF-8 sequence", MapText(badUtf8), 7, 9, "not text"},
      {"an unknown line", "wal # 4\n", 1, 1, "unknown line"},
      {"a wall colour out of range", "wall # 256\n", 1, 0, "palette index"},
      {"the empty cell as a wall", "wall . 40\n", 1, 0, "empty cell"},
      {"a copy of a layer not given", "layer 2 as 1\n", 1, 0, "not given before"},
      {"a layer given twice", "layer 1 fill 40\nlayer 1 fill 41\n", 2, 0, "given twice"},
      {"a layer cut short", "layer 0\n" + EmptyRow + "\n", 3, 0, "ends after 1 of the layer's 16 rows"},
      {"a 17th row", MapText({}) + EmptyRow + "\n", 23, 0, "the layer has more than 16 rows"},
      {"a 17th row of walls", MapText({}) + std::string(69, '#') + "\n", 23, 0, "the layer has more than 16 rows"},
      {"a row outside a layer", "wall # 52\n" + EmptyRow + "\n", 2, 0, "a row outside a layer"},
      {"a start that is not a number", "start 1 2 x 1 0\n", 1, 0, "not a number"},
      {"two start lines", "start 1 1 0 1 0\nstart 1 5 0 1 0\n", 0, 0, "three start lines needed, 2 given"},
      {"a binary file", std::string("wall # 4\n\0\1\2", 12), 0, 0, "binary"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const ParsedMap map = ParseMap(tc.text);
    ASSERT_FALSE(map.level);
    ASSERT_FALSE(map.errors.empty());
    const MapError& first = map.errors.front();
    EXPECT_EQ(first.line, tc.line);
    EXPECT_EQ(first.column, tc.column);
    EXPECT_NE(first.what.find(tc.what), std::string::npos) << first.what;
  }
}

// A broken map tells all its faults in one run, each once, in the order of
// its lines, and no more than the bound.
TEST_F(LevelTool, AllOfAMapsErrorsAreToldAtOnce) {
  std::string broken = "# faults on many lines\nwall # 52\nwall . 40\nwall = 300\nstart 5 2 0 1 0\nstart 1 2 x 1 0\n";
  broken += "layer 7\n";  // a bad number: its rows are still read, and not told
  for (int r = 0; r < FieldRows; ++r) broken += EmptyRow + "\n";
  broken += "layer 0\n";
  for (int r = 1; r <= FieldRows; ++r) broken += (r == 3 ? Row(30, 'x') : r == 9 ? EmptyRow.substr(0, 60) : EmptyRow) + "\n";
  broken += EmptyRow + "\n" + EmptyRow + "\n";  // two rows too many: one fault
  broken += "frob\n";
  const ParsedMap map = ParseMap(broken);
  ASSERT_FALSE(map.level);
  std::vector<std::string> told;
  for (const MapError& e : map.errors)
    told.push_back(std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.what);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "3:0 \".\" is the empty cell",
                      "4:0 a wall colour is a palette index 1..255",
                      "6:0 \"x\" is not a number",
                      "7:0 a layer is numbered 0..4",
                      "27:30 the character \"x\" has no wall line",
                      "33:0 the row has 60 characters, not 69",
                      "41:0 the layer has more than 16 rows",
                      "43:1 unknown line \"frob\"",
                      "0:0 three start lines needed, 2 given",
                  }));

  // The tool prints them all, one line each.
  Put("broken.map", broken);
  const Run run = Start("check broken.map");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 9) << run.out;
  EXPECT_NE(run.out.find("broken.map: line 33: the row has 60 characters, not 69\n"), std::string::npos) << run.out;

  // Thirty unknown lines: twenty told, and a line saying there are more.
  std::string frobs;
  for (int i = 0; i < 30; ++i) frobs += "frob\n";
  const ParsedMap many = ParseMap(MapText({}) + frobs);
  ASSERT_EQ(many.errors.size(), MostMapErrors + 1);
  EXPECT_EQ(many.errors[MostMapErrors - 1].line, 42);
  EXPECT_EQ(many.errors.back().what, "more errors after these 20 are not told");
}

TEST_F(LevelTool, AMapBuildsTheLevelFileTheGameReads) {
  // Layer 0: cells 1 and 3 of row 1 and the last cell are walls; layer 3 is
  // a copy of it and layer 4 a fill.
  std::string full = "# comment\nwall # 52\nwall = 200\nstart 5 2 0 1 0\nstart 60 14 1 -1 0\nstart 5 14 4 0 -1\nlayer 0\n";
  full += Row(1, '#', Row(3, '=')) + "\n";
  for (int r = 2; r <= FieldRows; ++r) full += (r == 16 ? Row(69, '#') : EmptyRow) + "\n";
  full += "layer 3 as 0\nlayer 4 fill 44\n";
  const ParsedMap map = ParseMap(full);
  ASSERT_TRUE(map.level) << map.errors.front().what;
  const std::string bytes = EncodeLevel(*map.level);

  // One value a line with CR LF; runs of empty cells as 300 + their length.
  EXPECT_TRUE(bytes.starts_with("52\r\n0\r\n200\r\n1400\r\n52\r\n"));
  EXPECT_EQ(std::regex_replace(bytes, std::regex("-?[0-9]+\r\n"), ""), "") << "nothing but values and CR LF";
  EXPECT_TRUE(bytes.ends_with("5\r\n14\r\n4\r\n0\r\n-1\r\n"));

  Put("taso1a.dat", bytes);
  Game.LayerCount = 5;
  Game.LevelSetLetter = "a";
  LoadLevel("1");
  EXPECT_EQ(Game.Field[1][1][0], 52);
  EXPECT_EQ(Game.Field[2][1][0], 0);
  EXPECT_EQ(Game.Field[3][1][0], 200);
  EXPECT_EQ(Game.Field[69][16][0], 52);
  EXPECT_EQ(Game.Field[68][16][0], 0);
  EXPECT_EQ(Game.Field[3][1][3], 200) << "layer 3 as layer 0";
  EXPECT_EQ(Game.Field[3][1][2], 0) << "a layer not given is empty";
  EXPECT_EQ(Game.Field[40][9][4], 44) << "layer 4 filled";
  EXPECT_EQ(StartCell(2).column, 60);
  EXPECT_EQ(StartCell(3).layer, 4);
  EXPECT_EQ(Game.DirY[3], -1);
}

// "#" after a row's 69 characters and on a line of its own between the rows
// is a comment; a row of "#" walls is a row.
TEST_F(LevelTool, CommentsInsideALayer) {
  std::vector<std::string> rows{std::string(69, '#'), Row(3, '#')};
  const ParsedMap plain = ParseMap(MapText(rows));
  std::string commented = MapText(rows);
  const std::size_t layerLine = commented.find("layer 0\n") + 8;
  commented.insert(layerLine, "# the top wall\n#\n\n");
  const std::size_t secondRow = commented.find(Row(3, '#'));
  commented.insert(secondRow + 69, "  # a pillar");
  commented.insert(secondRow + 69 + 12 + 1, "#\tbetween rows\n");
  const ParsedMap withComments = ParseMap(commented);
  ASSERT_TRUE(plain.level) << plain.errors.front().what;
  ASSERT_TRUE(withComments.level) << withComments.errors.front().what << " at line " << withComments.errors.front().line;
  EXPECT_TRUE(withComments.level->cells == plain.level->cells);
  EXPECT_EQ(plain.name, "a test map");
  EXPECT_EQ(withComments.level->At(69, 1, 0), 52) << "a row of walls is a row";
}

// Any level file, hand-made ones too, shows as a map that builds the same
// cells and starts.
TEST_F(LevelTool, ShowingAndBuildingAgainKeepsCellsAndStarts) {
  std::string handMade;
  for (int k = 0; k < FieldCells; ++k) handMade += std::to_string((k * 7) % 3 == 0 ? (k % 256) : 0) + "\n";
  for (const char* v : {"70", "0", "9", "2", "-3", "1", "1", "0", "1", "0", "69", "16", "4", "0", "1"}) handMade += std::string(v) + "\n";
  Put("handmade.dat", handMade);
  std::vector<fs::path> files{In("handmade.dat")};
  for (const char* built : {"taso1a.dat", "taso10c.dat", "taso9e.dat"}) files.push_back(BuiltLevels / built);

  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const ReadResult read = ReadLevelInput(file);
    ASSERT_TRUE(read.level);
    const std::string shown = ShowLevel(*read.level, file.filename().string());
    const ParsedMap again = ParseMap(shown);
    ASSERT_TRUE(again.level) << again.errors.front().what << " at line " << again.errors.front().line;
    EXPECT_TRUE(again.level->cells == read.level->cells);
    EXPECT_TRUE(again.level->starts == read.level->starts);
  }
}

// Each fault of a level is told with its place; a sound level has none.
TEST_F(LevelTool, ChecksFindWhatMakesALevelUnplayable) {
  struct Case {
    const char* name;
    std::string map;
    std::string problem;  // a pattern of "place: what"
  };
  std::vector<std::string> wallAhead{EmptyRow, Row(8, '#')};
  std::vector<std::string> wormColour{EmptyRow, EmptyRow, Row(30, '1')};
  // A ring of walls round 12 empty cells; a box round worm 3's start.
  const std::string ringRow = EmptyRow.substr(0, 28) + "########" + EmptyRow.substr(36);
  const std::string ringSide = EmptyRow.substr(0, 28) + "#......#" + EmptyRow.substr(36);
  std::vector<std::string> pocket{EmptyRow, EmptyRow, EmptyRow, EmptyRow, ringRow, ringSide, ringSide, ringRow};
  const std::string boxRow = EmptyRow.substr(0, 29) + "#######" + EmptyRow.substr(36);
  const std::string boxSide = EmptyRow.substr(0, 29) + "#.....#" + EmptyRow.substr(36);
  std::vector<std::string> box{EmptyRow, EmptyRow, EmptyRow, EmptyRow, boxRow, boxSide, boxSide, boxRow};
  // A corridor one cell wide, closed at its far end.
  const std::string wallRun = "###########" + EmptyRow.substr(11);
  std::vector<std::string> deadEnd{EmptyRow, EmptyRow, EmptyRow, wallRun, "#.........." + EmptyRow.substr(11), wallRun};
  // Walls that keep worm 3 in a corner, far from most of the field.
  std::vector<std::string> farCorner;
  for (int r = 0; r < FieldRows; ++r) farCorner.push_back(r < 12 ? Row(62, '#') : EmptyRow);
  std::vector<std::string> fullLayer(FieldRows, std::string(69, '#'));
  const std::string starts = "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 10 0 1 0\n";
  const std::vector<Case> cases{
      {"a sound level", MapText({}), ""},
      {"a wall ahead of a start", MapText(wallAhead), "worm 1: runs into a wall at layer 0, row 2, column 8"},
      {"a start facing the edge", MapText({}, "wall # 52\n", "start 66 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 10 0 1 0\n"),
       "worm 1: meets the edge within 6 cells of its start at 1\u20135 layers with killing edges$"},
      {"a start outside the field", MapText({}, "wall # 52\n", "start 70 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 10 0 1 0\n"),
       "worm 1: starts outside the field \\(column 70, row 2, layer 0\\)"},
      {"a start without a direction", MapText({}, "wall # 52\n", "start 5 2 0 0 0\nstart 60 14 0 -1 0\nstart 5 10 0 1 0\n"),
       "worm 1: steps 0 0"},
      {"two worms in one cell", MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 5 2 0 1 0\nstart 5 10 0 1 0\n"),
       "worm 2: starts in the cell of worm 1 at 1\u20135 layers$"},
      {"worms heading at each other", MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 14 0 1 0\n"),
       "worm 3: faces worm 2 with nothing between them at 1\u20135 layers$"},
      {"runways that cross", MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 8 4 0 0 -1\nstart 5 10 0 1 0\n"),
       "worm 2: starts in the way of worm 1 at layer 0, row 2, column 8"},
      // Worm 1 passes column 15 of row 2 at step 10; worm 2, going up that
      // column, gets there at step 12.
      {"ways that cross in the first steps", MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 15 14 0 0 -1\nstart 60 8 0 -1 0\n"),
       "^worm 2: runs into the way of worm 1 at layer 0, row 2, column 15 after 12 steps if nobody steers at 1\u20135 layers$"},
      {"a start layer lowered into a wall",
       MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 60 14 4 -1 0\nstart 5 10 0 1 0\n") + "layer 1\n" +
           Row(58, '#') + "\n" + [] {
             std::string rest;
             for (int r = 2; r <= FieldRows; ++r) rest += (r == 14 ? Row(58, '#') : EmptyRow) + "\n";
             return rest;
           }(),
       "worm 2: runs into a wall at layer 1, row 14, column 58 within 6 cells of its start at 2 layers$"},
      {"walls in a worm's colour", MapText(wormColour, "wall # 52\nwall 1 2\n"),
       "layer 0, row 3, column 30: colour 2 \\(1 cell\\) is worm 2's colour"},
      {"walls that look like a worm", MapText(wormColour, "wall # 52\nwall 1 108\n"),
       "warning: layer 0, row 3, column 30: colour 108 \\(1 cell\\) looks like worm 2 \\(colour 2, RGB distance 0.0\\)"},
      {"walls that hardly show", MapText(wormColour, "wall # 52\nwall 1 8\n"),
       "warning: layer 0, row 3, column 30: colour 8 \\(1 cell\\) has a contrast of 1.[0-9]+ against the field base"},
      {"frame-coloured walls on the edge", MapText({Row(1, '=')}, "wall # 52\nwall = 15\n"),
       "warning: layer 0, row 1, column 1: colour 15 on the edge ring merges with the layer frame"},
      {"a layer without room for food", MapText({}) + "layer 3\n" + [&] {
         std::string rows;
         for (const auto& r : fullLayer) rows += r + "\n";
         return rows;
       }(),
       "layer 3: 0 empty cells: food needs room"},
      {"a sealed pocket", MapText(pocket), "^layer 0, columns 30\u201335, rows 6\u20137 \\(12 cells\\): food can land here and no worm "
                                           "reaches it at 1 layer$"},
      {"worm 3 boxed in", MapText(box, "wall # 52\n", "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 31 6 0 1 0\n"),
       "^warning: worm 3: is shut in layer 0, columns 31\u201335, rows 6\u20137 \\(10 cells\\): it reaches 10 of the 1086 cells "
       "where food can land at 1 layer$"},
      {"a dead end one cell wide", MapText(deadEnd),
       "^warning: layer 0, columns 2\u201311, row 5 \\(10 cells\\): a dead end: a worm that goes in for the food cannot come out "
       "alive at 1 layer"},
      {"a short runway", MapText({EmptyRow, Row(14, '#')}, "wall # 52\n", starts),
       "^warning: worm 1: a runway of [0-9]+ cells \\(at least 10 wanted"},
      {"a start far from the food", MapText(farCorner, "wall # 52\n", "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 64 2 0 0 1\n"),
       "^warning: starts: unequal mean paths to the food"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const ParsedMap map = ParseMap(tc.map);
    ASSERT_TRUE(map.level) << map.errors.front().what << " at line " << map.errors.front().line;
    const auto problems = CheckLevel(*map.level);
    if (tc.problem.empty()) {
      for (const auto& p : problems) ADD_FAILURE() << p.place << ": " << p.what;
      continue;
    }
    bool found = false;
    for (const auto& p : problems)
      found = found || std::regex_search((p.warning ? "warning: " : "") + p.place + ": " + p.what, std::regex(tc.problem));
    EXPECT_TRUE(found) << "wanted " << tc.problem;
    if (!found)
      for (const auto& p : problems) ADD_FAILURE() << "got " << p.place << ": " << p.what;
  }
}

TEST_F(LevelTool, DamagedLevelFilesAreToldWithTheirLine) {
  // 300 + 5520, the cells of 5 layers of 16 rows of 69 columns, as a single run.
  const std::string whole = "5820\r\n";  // every cell empty
  // Fifteen values, five for each worm, one a line.
  const std::string starts = "5\r\n2\r\n0\r\n1\r\n0\r\n60\r\n14\r\n0\r\n-1\r\n0\r\n5\r\n14\r\n0\r\n1\r\n0\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  const std::vector<Case> cases{
      {"a value that is not a number", "40\r\n\r\n12x\r\n5817\r\n" + starts, "line 3: \"12x\" is not a number"},
      {"a file cut short in the cells", "40\r\n41\r\n", "line 2: the file ends within the cells"},
      {"a file cut short in the starts", whole + "5\r\n2\r\n", "line 3: the file ends within the start records: 2 of their 15"},
      {"values after the starts", whole + starts + "7\r\n8\r\n", "line 17: 2 values after the start records are never read"},
      {"an empty file", "", "an empty file"},
      {"a binary file", std::string("\x7f" "ELF\0\0\1", 7), "a binary file"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Put("damaged.dat", tc.bytes);
    const ReadResult read = ReadLevelInput(In("damaged.dat"));
    bool found = false;
    // The problem must begin with the wanted text, and a problem without a place is compared by
    // its message alone.
    for (const auto& p : read.problems) found = found || (p.place.empty() ? p.what : p.place + ": " + p.what).find(tc.problem) == 0;
    EXPECT_TRUE(found) << "wanted " << tc.problem;
    if (!found)
      for (const auto& p : read.problems) ADD_FAILURE() << "got " << p.place << ": " << p.what;
  }
  // A file that doesn't exist is told as a single problem.
  EXPECT_TRUE(ReadLevelInput(In("no-such.dat")).problems.size() == 1);
}

TEST_F(LevelTool, TheCommandsAndTheirExitStatus) {
  Put("taso1o.map", MapText({}));
  Put("bad.map", MapText({EmptyRow, Row(30, 'x')}));
  Put("huge.dat", std::string(MaxInputBytes + 1, '1'));

  const Run help = Start("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("build MAP"), std::string::npos);

  // A missing output directory is made, parents and all; a file in its way is not.
  EXPECT_EQ(Start("build taso1o.map -o out").status, 0);
  EXPECT_TRUE(fs::exists(In("out") / "taso1o.dat"));
  EXPECT_EQ(Start("build taso1o.map -o deep/er/levels").status, 0);
  EXPECT_TRUE(fs::exists(In("deep/er/levels") / "taso1o.dat"));
  Put("plain", "a file");
  const Run blocked = Start("build taso1o.map -o plain/levels");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, "kiemurakilpa-levels: plain/levels: cannot make the directory\n");
  EXPECT_EQ(Start("check out/taso1o.dat taso1o.map").status, 0);
  const Run shown = Start("show out/taso1o.dat");
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("start 60 14 0 -1 0"), std::string::npos);

  const Run bad = Start("check taso1o.map bad.map huge.dat");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("bad.map: line 8, column 30: the character \"x\" has no wall line"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("huge.dat: too large"), std::string::npos) << bad.out;
  EXPECT_EQ(bad.out.find("taso1o.map"), std::string::npos) << "a sound map prints nothing";

  const Run refused = Start("build bad.map -o out");
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(fs::exists(In("out") / "bad.dat"));

  // A map named so that the game never finds its level is built with a
  // warning; a strict build writes nothing.
  Put("mylevel.map", MapText({}));
  const Run named = Start("build mylevel.map -o out");
  EXPECT_EQ(named.status, 0);
  EXPECT_NE(named.err.find("mylevel.map: warning: builds mylevel.dat, which the game never looks for"), std::string::npos)
      << named.err;
  fs::remove(In("out") / "mylevel.dat");
  EXPECT_EQ(Start("build --strict mylevel.map -o out").status, 1);
  EXPECT_FALSE(fs::exists(In("out") / "mylevel.dat"));

  // One fault is one line, whatever the rule settings it holds for.
  Put("taso2o.map", MapText({}, "wall # 52\n", "start 5 2 0 1 0\nstart 60 14 0 -1 0\nstart 5 14 0 1 0\n"));
  const Run facing = Start("check taso2o.map");
  EXPECT_EQ(facing.status, 1);
  EXPECT_EQ(facing.out, "taso2o.map: worm 3: faces worm 2 with nothing between them at 1\u20135 layers\n");

  // Warnings pass unless the check is strict.
  Put("taso3o.map", MapText({Row(30, '=')}, "wall # 52\nwall = 108\n"));
  EXPECT_EQ(Start("check taso3o.map").status, 0);
  EXPECT_EQ(Start("check --strict taso3o.map").status, 1);

  // Copies between the levels of a set fail a set's check.
  std::vector<std::string> bars{EmptyRow, EmptyRow, EmptyRow, EmptyRow, std::string(20, '.') + std::string(30, '#') + std::string(19, '.')};
  std::vector<std::string> shifted{EmptyRow, EmptyRow, EmptyRow, EmptyRow, EmptyRow, EmptyRow, std::string(25, '.') + std::string(30, '#') + std::string(14, '.')};
  Put("taso4o.map", MapText(bars));
  Put("taso5o.map", MapText(shifted));
  EXPECT_EQ(Start("check taso4o.map taso5o.map").status, 0);
  const Run copies = Start("check --set taso4o.map taso5o.map");
  EXPECT_EQ(copies.status, 1);
  EXPECT_NE(copies.out.find("layer 0 of taso4o.map is a copy of layer 0 of taso5o.map"), std::string::npos) << copies.out;

  const Run stats = Start("stats taso4o.map");
  EXPECT_EQ(stats.status, 0);
  EXPECT_NE(stats.out.find("taso4o.map"), std::string::npos);
  // The comma-separated figures: a line of column names, then one line a
  // number of layers; the bars are on layer 0 alone, so one walled layer.
  const Run csv = Start("stats --csv taso4o.map");
  EXPECT_EQ(csv.status, 0);
  EXPECT_TRUE(csv.out.starts_with("file,layers,walls,food,open,corr,land,path1,path2,path3,runway1,runway2,runway3,diff,"
                                  "split0,split1,split2,split3,split4,short0,short1,short2,short3,short4\n"))
      << csv.out;
  EXPECT_NE(csv.out.find("\ntaso4o.map,5,1,"), std::string::npos) << csv.out;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 6) << "no copies or other lines: " << csv.out;

  EXPECT_EQ(Start("render taso4o.map -o top.png --view top --layers 2").status, 0);
  EXPECT_TRUE(fs::exists(In("top.png")));

  for (const char* arguments : {"", "frobnicate x", "build", "show", "show a b", "check --fast x", "build x -o", "render x",
                                "render x -o a.png --view up", "render x -o a.png --layers 6", "stats", "check --csv x"})
    EXPECT_EQ(Start(arguments).status, 2) << arguments;
}

// How much the layers matter, from the walls alone: a layer cut in two by
// two walls across the field is split by the sizes of its halves; walls on
// one layer that the layers below let a worm go round give a shortcut; the
// same walls on every layer give none.
TEST_F(LevelTool, SplitShareAndLayerShortcutOfEachLayer) {
  std::vector<std::string> cut(FieldRows, EmptyRow);
  for (auto& row : cut) row[19] = row[49] = '#';  // columns 20 and 50
  // A comb: a back along the top row, teeth from it and from the bottom row
  // in turn, so the way along the layer winds round every tooth.
  std::vector<std::string> comb(FieldRows, EmptyRow);
  comb[0] = std::string(69, '#');
  for (int c = 4; c < FieldColumns; c += 8)
    for (int r = (c / 8) % 2 ? 0 : 3; r <= ((c / 8) % 2 ? 12 : 15); ++r)
      comb[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '#';
  const std::string everyLayer = "layer 1 as 0\nlayer 2 as 0\nlayer 3 as 0\nlayer 4 as 0\n";
  const auto depth = [](const std::string& text) {
    const ParsedMap map = ParseMap(text);
    EXPECT_TRUE(map.level) << (map.errors.empty() ? std::string() : map.errors.front().what);
    return map.level ? Depth(*map.level) : DepthFigures{};
  };

  const DepthFigures open = depth(MapText({}));
  for (int z = 0; z < FieldLayers; ++z) {
    EXPECT_EQ(open.split[static_cast<std::size_t>(z)], 0.0) << z;
    EXPECT_EQ(open.shortcut[static_cast<std::size_t>(z)], 1.0) << z;
  }
  EXPECT_FALSE(open.DepthMatters());

  const DepthFigures halves = depth(MapText(cut));
  const double a = 29 * 16, b = 38 * 16;  // columns 21..49 and 51..69 with 1..19
  EXPECT_NEAR(halves.split[0], 1 - (a * a + b * b) / ((a + b) * (a + b)), 1e-12);
  EXPECT_EQ(halves.split[1], 0.0);
  EXPECT_TRUE(halves.DepthMatters());

  const DepthFigures comb0 = depth(MapText(comb));
  EXPECT_EQ(comb0.split[0], 0.0) << "the gaps join the comb's lanes";
  EXPECT_GE(comb0.shortcut[0], DepthShortcut);
  EXPECT_EQ(comb0.shortcut[1], 1.0);
  EXPECT_TRUE(comb0.DepthMatters());

  const DepthFigures combEverywhere = depth(MapText(comb) + everyLayer);
  for (int z = 0; z < FieldLayers; ++z) EXPECT_EQ(combEverywhere.shortcut[static_cast<std::size_t>(z)], 1.0) << z;
  EXPECT_FALSE(combEverywhere.DepthMatters());
}

// The example of levels/README.md passes the strict check, as a newcomer's
// first level would.
TEST_F(LevelTool, TheReadmesExamplePassesTheStrictCheck) {
  const std::string readme = Slurp(fs::path(KIEMURA_SOURCE_DIR) / "levels" / "README.md");
  const std::size_t intro = readme.find("A small example");
  ASSERT_NE(intro, std::string::npos);
  // 4 is the length of the fence line with its line feed, so the example starts right after the
  // first fence that follows the introduction.
  const std::size_t begin = readme.find("```\n", intro) + 4;
  const std::size_t end = readme.find("```\n", begin);
  ASSERT_NE(end, std::string::npos);
  Put("taso1o.map", readme.substr(begin, end - begin));
  const Run run = Start("check --strict taso1o.map");
  EXPECT_EQ(run.status, 0);
  // Must be empty as well: a sound map prints nothing.
  EXPECT_EQ(run.out, "");
}

}  // namespace
