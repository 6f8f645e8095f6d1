#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/game_flow.h"
#include "menu_fixture.h"
#include "menus/main_menu.h"
#include "platform/machine/cp437.h"
#include "platform/machine/text_screen.h"

namespace {

class MainMenuTest : public MenuTest {};

// The exit screen, built from its columns and rows counted from 1.
std::string ExpectedExitScreen() {
  std::array<std::u32string, 25> rows;
  rows.fill(std::u32string(80, U' '));
  const auto put = [&](int column, int row, std::u32string_view text) {
    rows[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1), text.size(), text);
  };
  put(9, 2, U"┌" + std::u32string(62, U'─') + U"┐");
  for (int row = 3; row <= 15; ++row) put(9, row, U"│" + std::u32string(62, U' ') + U"│");
  put(9, 16, U"└" + std::u32string(62, U'─') + U"┘");
  put(34, 4, U"KIEMURAKILPA");
  put(37, 6, U"Tehnyt");
  put(25, 8, U"Kiemurakilpan kehittäjät");
  std::string dump;
  for (auto& row : rows) {
    row.erase(row.find_last_not_of(U' ') + 1);
    for (const char32_t c : row) dump += EncodeUtf8(c);
    dump += '\n';
  }
  return dump;
}

TEST_F(MainMenuTest, EntryScreenButtonsTextsFrameAndHelpLine) {
  Start("");
  Game.Score.Fill(7);
  Game.Lives.Fill(1);
  Game.LevelNumber = 4;
  Game.LevelCleared = true;
  PutPixel(700, 590, 9);  // cleared on entry
  Run(MainMenu);
  EXPECT_EQ(Game.LevelNumber, 1);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(Game.Lives[p], 5);
    EXPECT_EQ(Game.Score[p], 0);
  }
  EXPECT_FALSE(Game.LevelCleared);

  const ScreenBuffer shown = TakeScreen();
  ExpectedMainMenu(1, "PELAAJIA : 1", 346, "TASOT : A");
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  // The buttons cover y = 110..510, the frame of button 7 reaches 512.
  EXPECT_EQ(shown[110 * ScreenWidth + 250], 16);
  EXPECT_EQ(shown[510 * ScreenWidth + 550], 16);
}

TEST_F(MainMenuTest, ALoadedGameKeepsItsLevel) {
  Start("");
  Game.GameLoaded = true;
  Game.LevelNumber = 4;
  Run(MainMenu);
  EXPECT_EQ(Game.LevelNumber, 4);
}

// The value buttons step and wrap both ways; the arrows and the capitals
// H P K M are the same keys, and the 0 of an extended key is a pass of its own.
TEST_F(MainMenuTest, GameModeAndLevelSetStepAndWrap) {
  struct Case {
    const char* keys;
    int mode, levelSet;
    const char* modeText;
    int modeX;
    const char* setText;
    int selection;
  };
  const Case cases[] = {
      {"key Down\nkey Left\n", 6, 1, "PIIRITYS 3", 362, "TASOT : A", 2},
      {"key Down\nkey Right\n", 2, 1, "PELAAJIA : 2", 346, "TASOT : A", 2},
      {"key Down\nkey Enter\nkey Enter\nkey Enter\n", 4, 1, "PIIRITYS", 362, "TASOT : A", 2},
      {"text PMMMMMM\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 2},  // six forward: round to 1
      {"text PK\n", 6, 1, "PIIRITYS 3", 362, "TASOT : A", 2},
      {"key Down\nkey Down\nkey Left\n", 1, 6, "PELAAJIA : 1", 346, "OMAT TASOT", 3},
      {"key Down\nkey Down\nkey Left\nkey Right\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 3},
      {"key Down\nkey Down\nkey Right\nkey Enter\nkey Right\nkey Right\n", 1, 5, "PELAAJIA : 1", 346, "TASOT : E", 3},
      {"key Up\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 7},
      {"key Up\nkey Up\nkey Down\nkey Down\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 1},
      {"text H\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 7},
      {"key x\nkey Space\nbyte 0\n", 1, 1, "PELAAJIA : 1", 346, "TASOT : A", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys);
    Run(MainMenu);
    EXPECT_EQ(Game.GameMode, c.mode);
    EXPECT_EQ(Game.LevelSet, c.levelSet);
    const ScreenBuffer shown = TakeScreen();
    ExpectedMainMenu(c.selection, c.modeText, c.modeX, c.setText);
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
}

// Enter, left and right alike start a game; what it takes from the mode.
TEST_F(MainMenuTest, NewGameFromEveryMode) {
  struct Case {
    int mode;
    const char* key;
    int players;
    bool siege;
  };
  const Case cases[] = {{1, "Enter", 1, false}, {2, "Left", 2, false}, {3, "Right", 3, false},
                        {4, "Enter", 1, true},  {5, "Enter", 2, true}, {6, "Enter", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Start(std::string("key ") + c.key + "\n");
    Game.GameMode = static_cast<std::int16_t>(c.mode);
    Game.Speed = 33;
    Game.SavesLeft = 0;
    Run(MainMenu, true);
    EXPECT_EQ(Game.PlayerCount, c.players);
    EXPECT_EQ(Game.SiegeMode, c.siege);
    EXPECT_EQ(Game.TickDelay, 33 * 15);
    EXPECT_EQ(Game.SavesLeft, 5);
    EXPECT_EQ(GetColor(), 1);
    int lit = 0;
    for (const auto v : ScreenPixels()) lit += v != 0;
    EXPECT_EQ(lit, 0) << "the screen is cleared";
  }
}

TEST_F(MainMenuTest, EscOrPoistuSavesAndEndsWithTheExitScreen) {
  const char* scripts[] = {"key Esc\n", "key Down\nkey Down\nkey Esc\n", "key Up\nkey Enter\n", "key Up\nkey Left\n",
                           "key Up\nkey Right\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Start(script);
    dir.Write("setup.cfg", "old");
    Game.Speed = 7;
    EXPECT_EQ(Run(MainMenu), 0);
    EXPECT_EQ(dir.Read("setup.cfg").substr(0, 10), "1\r\n20\r\n7\r\n");
    EXPECT_EQ(TextScreenDump(), ExpectedExitScreen());
  }
}

// The built program, quit with Esc: status 0 and the exit screen printed.
TEST_F(MainMenuTest, TheProgramEndsWithStatusZeroAndPrintsTheExitScreen) {
  dir.Write("s.txt", "key Space\nwait 6100\nkey Esc\n");
  const std::string command = "cd '" + dir.Path().string() + "' && '" KIEMURA_BINARY_DIR
                              "/kiemurakilpa' --dir . --script s.txt >out.txt 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(dir.Read("out.txt"), ExpectedExitScreen());
  const std::string file = dir.Read("setup.cfg");
  int lines = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 37);
}

TEST_F(MainMenuTest, AWriteThatFailsStillEndsWithTheExitScreen) {
  Start("key Esc\n");
  dir.Write("setup.cfg", "old");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10;  // far less than the 37 lines
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto status = Run(MainMenu);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Read("setup.cfg"), "old");
  EXPECT_EQ(TextScreenDump(), ExpectedExitScreen());
}

// Closing the window, once the settings are read, ends the program as the
// menu's quit does, from wherever the game is.
TEST_F(MainMenuTest, ClosingTheWindowQuitsLikeTheMenu) {
  Start("key Space\n");  // the intro cut short, then the menu waits
  Run(RunGame);
  Game.Growth = 33;
  std::optional<int> status;
  try {
    HandleQuitRequest();
  } catch (const ProgramExit& e) {
    status = e.code;
  }
  SetQuitHandler(nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.Read("setup.cfg").substr(0, 7), "1\r\n33\r\n");
  EXPECT_EQ(TextScreenDump(), ExpectedExitScreen());
}

TEST_F(MainMenuTest, GameKeysBoxClosesOnAnyKey) {
  // The box is open.
  Start("key Up\nkey Up\nkey Enter\n");
  Run(MainMenu);
  ScreenBuffer shown = TakeScreen();
  ExpectedMainMenu(6, "PELAAJIA : 1", 346, "TASOT : A");
  SetColor(0);
  Rectangle(248, 408, 551, 452);  // the frame is taken away before the box
  ExpectedBevel(150, 120, 650, 435);
  ExpectedText(180, 150, Cp437(" Pelin näppäimet: "), 0);
  ExpectedText(180, 240, Cp437(" F1   Ruudukko  Pois/Päälle   "), 0);
  ExpectedText(180, 280, Cp437(" F2   Näppäinten asetus       "), 0);
  ExpectedText(180, 320, " F3   Katselukulman vaihto    ", 0);
  EXPECT_TRUE(SameRegion(shown, ScreenPixels()));

  // Any key closes it, an extended one whole, and does nothing else; the
  // next key acts on the menu again.
  for (const char* key : {"x", "Esc", "Enter", "F1", "Up"}) {
    SCOPED_TRACE(key);
    Start(std::string("key Up\nkey Up\nkey Enter\nkey ") + key + "\nkey Down\n");
    Run(MainMenu);
    EXPECT_EQ(Game.GameMode, 1);
    shown = TakeScreen();
    ExpectedMainMenu(7, "PELAAJIA : 1", 346, "TASOT : A");
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
}

// Without a saved game to load the load button comes back to the whole menu,
// still on "LATAA PELI"; the settings menu comes back on "ASETUKSET".
TEST_F(MainMenuTest, BackFromLoadAndSettingsOnTheSameButton) {
  const std::pair<const char*, int> cases[] = {{"text PPPP\nkey Enter\nkey Esc\n", 5}, {"text PPP\nkey Right\nkey Esc\n", 4}};
  for (const auto& [script, selection] : cases) {
    SCOPED_TRACE(script);
    Start(script);
    Run(MainMenu);
    EXPECT_FALSE(Game.GameLoaded);
    const ScreenBuffer shown = TakeScreen();
    ExpectedMainMenu(selection, "PELAAJIA : 1", 346, "TASOT : A");
    EXPECT_TRUE(SameRegion(shown, ScreenPixels()));
  }
}

}  // namespace
