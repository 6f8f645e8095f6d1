#include <gtest/gtest.h>

#include <string>

#include "support/game_files.h"
#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "support/test_support.h"

namespace {

// The file a first start writes: the defaults, line by line.
const std::string DefaultFile = CrLfLines({"1",  "20", "50", "15", "15", "40", "5",      "20",     "25", "63",
                                           "0",  "63", "0",  "63", "0",  "63", "0",      "0",      "4",  "6",
                                           "8",  "5",  "\x86", "\x84", "d", "g", "r",    "f",      "q",  "a",
                                           "k",  "\x94", "o", "l",  "u",  "j",  "1"});

// The default file's lines, except for the lines given (1-based).
std::vector<std::string> DefaultLinesWith(std::initializer_list<std::pair<int, std::string_view>> changes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < DefaultFile.size(); ++i) {
    if (DefaultFile[i] == '\r') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += DefaultFile[i];
    }
  }
  for (const auto& [number, text] : changes) lines[static_cast<std::size_t>(number - 1)] = text;
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const auto& l : lines) text += l + std::string(end);
  return text;
}

// A setup.cfg holding the defaults except for the lines given.
std::string DefaultFileWith(std::initializer_list<std::pair<int, std::string_view>> changes) {
  return Joined(DefaultLinesWith(changes), "\r\n");
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { FreshGame(); }
  TempGameDir dir;
};

TEST_F(Settings, FirstStartWritesTheDefaultFile) {
  InitSettings();
  EXPECT_EQ(dir.Read("setup.cfg"), DefaultFile);
  EXPECT_EQ(Game.GameMode, 1);
  EXPECT_EQ(Game.Growth, 20);
  EXPECT_EQ(Game.Speed, 50);
  EXPECT_EQ(Game.TickDelay, 750);
  EXPECT_EQ(Game.LevelSet, 1);
  EXPECT_EQ(Game.ScoreRefreshInterval, 1);
  EXPECT_EQ(ScreenPalette()[0], (Rgb6{15, 15, 40}));
  EXPECT_EQ(ScreenPalette()[255], (Rgb6{5, 20, 25}));
}

TEST_F(Settings, StoredFileIsReadAndNotRewritten) {
  const std::string stored = CrLfLines({"5",  "50", "100", "1",  "2",  "3",  "4", "5", "6", "7", "8", "9", "10",
                                        "11", "12", "13",  "14", "15", "H",  "P", "K", "M", "z", "x", "1", "2",
                                        "3",  "4",  "5",   "6",  "\x94", "!", "~", "y", "w", "v", "6"});
  dir.Write("setup.cfg", stored);
  // The run-only settings are back at their defaults whatever the last run left.
  Game.TopView = true;
  Game.GridVisible = true;
  Game.WrapAtEdges = false;
  Game.LayerJump = false;
  Game.LayerCount = 2;
  InitSettings();

  EXPECT_EQ(dir.Read("setup.cfg"), stored);
  EXPECT_EQ(Game.GameMode, 5);
  EXPECT_EQ(Game.Growth, 50);
  EXPECT_EQ(Game.Speed, 100);
  EXPECT_EQ(Game.TickDelay, 1500);
  EXPECT_EQ(Game.LevelSet, 6);
  for (int colour = 1; colour <= 5; ++colour) {
    const std::int16_t first = static_cast<std::int16_t>(3 * colour - 2);
    EXPECT_EQ(Game.ColourSettings[colour], (std::array<std::int16_t, 3>{first, static_cast<std::int16_t>(first + 1),
                                                                        static_cast<std::int16_t>(first + 2)}));
  }
  EXPECT_EQ(ScreenPalette()[3], (Rgb6{13, 14, 15}));
  const std::string keys = "HPKMzx123456\x94!~ywv";
  for (int p = 1; p <= 3; ++p) {
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_EQ(Game.KeyBindings[k][p], static_cast<std::uint8_t>(keys[static_cast<std::size_t>(p - 1) * 6 + k]))
          << "player " << p << " key " << k;
  }
  EXPECT_FALSE(Game.TopView);
  EXPECT_FALSE(Game.GridVisible);
  EXPECT_TRUE(Game.WrapAtEdges);
  EXPECT_TRUE(Game.LayerJump);
  EXPECT_EQ(Game.LayerCount, 5);
}

TEST_F(Settings, SaveWritesTheCurrentSettings) {
  InitSettings();
  Game.GameMode = 4;
  Game.Speed = 0;
  Game.ColourSettings[2] = {0, 1, 63};
  Game.KeyBindings[KeyUp][1] = 'H';  // the Up arrow's scan code
  Game.LevelSet = 3;
  SaveSettings();
  EXPECT_EQ(dir.Read("setup.cfg"), DefaultFileWith({{1, "4"}, {3, "0"}, {7, "0"}, {8, "1"}, {9, "63"}, {21, "H"}, {37, "3"}}));
}

// A file cut short, empty, or with a line that is not a number: each value
// missing or not a number takes its default (never 0, which would turn every
// colour black), and the lines around a bad one are read as they stand.
TEST_F(Settings, MissingOrMalformedValuesTakeTheirDefaults) {
  struct Case {
    const char* what;
    std::string file;
    std::int16_t gameMode, growth, speed;
    std::array<std::int16_t, 3> background, worm1;
    std::uint8_t player1Left, player3LayerDown;
    std::int16_t levelSet;
  };
  const std::array<std::int16_t, 3> background{15, 15, 40}, worm1{63, 0, 63};
  const Case cases[] = {
      {"an empty file", "", 1, 20, 50, background, worm1, '4', 'j', 1},
      {"ending after line 3", CrLfLines({"2", "10", "30"}), 2, 10, 30, background, worm1, '4', 'j', 1},
      {"a typo on line 2", DefaultFileWith({{2, "2O"}, {3, "30"}, {4, "1"}, {19, "z"}, {37, "4"}}), 1, 20, 30,
       {1, 15, 40}, worm1, 'z', 'j', 4},
      {"words for a colour", DefaultFileWith({{10, "punainen"}, {11, "7"}}), 1, 20, 50, background, {63, 7, 63}, '4',
       'j', 1},
      {"ending inside the keys",
       CrLfLines({"3", "20", "50", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "x"}),
       3, 20, 50, {1, 2, 3}, {7, 8, 9}, 'x', 'j', 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshGame();
    dir.Write("setup.cfg", c.file);
    InitSettings();
    EXPECT_EQ(Game.GameMode, c.gameMode);
    EXPECT_EQ(Game.Growth, c.growth);
    EXPECT_EQ(Game.Speed, c.speed);
    EXPECT_EQ(Game.TickDelay, c.speed * 15);
    EXPECT_EQ(Game.ColourSettings[1], c.background);
    EXPECT_EQ(Game.ColourSettings[3], c.worm1);
    EXPECT_EQ(Game.KeyBindings[KeyLeft][1], c.player1Left);
    EXPECT_EQ(Game.KeyBindings[KeyLayerDown][3], c.player3LayerDown);
    EXPECT_EQ(Game.LevelSet, c.levelSet);
  }
}

// A hand-edited file: a value outside its range takes that setting's default,
// a key byte 0 (which could never steer) that key's default.
TEST_F(Settings, ValuesOutOfRangeTakeTheirDefaults) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, std::string_view>> lines;
  };
  const Case cases[] = {
      {"GameMode 0, LevelSet 99", {{1, "0"}, {37, "99"}}},
      {"GameMode 99, LevelSet 0", {{1, "99"}, {37, "0"}}},
      {"GameMode 7, LevelSet -1", {{1, "7"}, {37, "-1"}}},
      {"Growth 0, Speed -1", {{2, "0"}, {3, "-1"}}},
      {"Growth 51, Speed 101", {{2, "51"}, {3, "101"}}},
      {"Speed past 16 bits", {{3, "70050"}}},
      {"colours above 63 or negative", {{4, "64"}, {8, "-1"}, {18, "99999"}}},
      {"key bytes 0", {{19, std::string_view("\0", 1)}, {36, std::string_view("\0", 1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreshGame();
    dir.Write("setup.cfg", DefaultFileWith(c.lines));
    InitSettings();
    EXPECT_EQ(Game.GameMode, 1);
    EXPECT_EQ(Game.Growth, 20);
    EXPECT_EQ(Game.Speed, 50);
    EXPECT_EQ(Game.TickDelay, 750);
    EXPECT_EQ(Game.LevelSet, 1);
    EXPECT_EQ(Game.ColourSettings[1], (std::array<std::int16_t, 3>{15, 15, 40}));
    EXPECT_EQ(Game.ColourSettings[2], (std::array<std::int16_t, 3>{5, 20, 25}));
    EXPECT_EQ(Game.ColourSettings[5], (std::array<std::int16_t, 3>{63, 0, 0}));
    EXPECT_EQ(Game.KeyBindings[KeyLeft][1], '4');
    EXPECT_EQ(Game.KeyBindings[KeyLayerDown][3], 'j');
  }
}

TEST_F(Settings, TickDelayFollowsSpeed) {
  const std::pair<const char*, unsigned> cases[] = {{"0", 0}, {"1", 15}, {"77", 1155}, {"100", 1500}};
  for (const auto& [speed, delay] : cases) {
    SCOPED_TRACE(speed);
    FreshGame();
    dir.Write("setup.cfg", DefaultFileWith({{3, speed}}));
    InitSettings();
    EXPECT_EQ(Game.TickDelay, delay);
  }
}

// A file saved by an editor with bare line feeds reads as the one the game
// writes, key bytes CR and LF included.
TEST_F(Settings, LineFeedsAloneEndTheLinesToo) {
  const auto changes = {std::pair<int, std::string_view>{1, "3"}, {21, "H"}, {30, "\r"}, {31, "\n"}, {37, "4"}};
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR LF");
    FreshGame();
    dir.Write("setup.cfg", Joined(DefaultLinesWith(changes), end));
    InitSettings();
    EXPECT_EQ(Game.GameMode, 3);
    EXPECT_EQ(Game.KeyBindings[KeyUp][1], 'H');
    EXPECT_EQ(Game.KeyBindings[KeyLayerDown][2], '\r');
    EXPECT_EQ(Game.KeyBindings[KeyLeft][3], '\n');
    EXPECT_EQ(Game.KeyBindings[KeyLayerDown][3], 'j');
    EXPECT_EQ(Game.LevelSet, 4);
  }
}

// A Ctrl-Z cannot be stored as a key: it would end setup.cfg there. A key
// that holds one anyway is written back as its default key, so the lines
// after the keys survive; a short file writes back whole, with defaults.
TEST_F(Settings, AKeyPastTheEndIsStoredAsItsDefault) {
  dir.Write("setup.cfg", CrLfLines({"2", "10", "30"}));
  InitSettings();
  ASSERT_EQ(Game.KeyBindings[KeyLeft][1], '4');
  Game.KeyBindings[KeyUp][2] = 'H';
  Game.KeyBindings[KeyDown][3] = 26;
  Game.LevelSet = 5;
  SaveSettings();
  EXPECT_EQ(dir.Read("setup.cfg"), DefaultFileWith({{1, "2"}, {2, "10"}, {3, "30"}, {27, "H"}, {37, "5"}}));
}

// Typing a cheat code during play must not steer anybody's worm.
TEST_F(Settings, CheatCodesUseNoDefaultSteeringKey) {
  InitSettings();
  for (int n = 1; n <= CheatCodeCount; ++n) {
    for (int i = 1; i <= CheatCodeLetters; ++i) {
      for (int p = 1; p <= 3; ++p) {
        for (const auto& slot : Game.KeyBindings)
          EXPECT_NE(Game.CheatCodes[n][i], slot[p]) << "code " << n << " letter " << i << ", player " << p;
      }
    }
  }
}

TEST_F(Settings, CheatCodesAreFiveDistinctLowercaseWords) {
  InitSettings();
  for (int n = 1; n <= CheatCodeCount; ++n) {
    for (int i = 1; i <= CheatCodeLetters; ++i) {
      EXPECT_GE(Game.CheatCodes[n][i], 'a');
      EXPECT_LE(Game.CheatCodes[n][i], 'z');
    }
    for (int m = 1; m < n; ++m) EXPECT_NE(Game.CheatCodes[n], Game.CheatCodes[m]);
  }
}

}  // namespace
