// Saves, loads, high scores and siege results in whole games: the built
// program on key scripts, judged by the files it writes and its shots; and a
// loaded game played on through the game loop in-process.
#include <gtest/gtest.h>

#include "core/game_flow.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/program.h"
#include "playfield/bevel_box.h"
#include "results/save_screens.h"
#include "results_files.h"
#include "results_screens.h"
#include "support/png_reader.h"
#include "support/program_run.h"
#include "support/test_support.h"

namespace {

// The main menu is up: its first button's outer bevel, the background beside
// the buttons where the field screen would have its frames.
bool ShowsMainMenu(const PngImage& shot) {
  return shot.At(250, 110) == BevelOuterColour && shot.At(251, 111) == BevelOuterColour + 1 &&
         shot.At(100, 300) == 0 && shot.At(700, 300) == 0;
}

// The intro is cut with a key and a game started with Enter at 6100 ms; at
// Speed 10 a step takes 150 ms. A death or a clear in step k of an attempt
// that began at t shows its box until t + 150k + 2000; a key after that
// closes it and, at once, the next attempt begins.
constexpr int GameStart = 6100, StepMs = 150, BoxMs = 2000, KeyAfterBox = 300;

TimedScript StartOfGame() {
  TimedScript script;
  script.At(0, "key Space").At(GameStart, "key Enter");
  return script;
}

// Side-view pixel inside cell (c, r) of layer z.
int CellX(int c, int r) { return 10 * c - 6 * r + 98; }
int CellY(int r, int z) { return 110 * z + 6 * r + 8; }

class ScriptedResults : public ScreenTest {
 protected:
  void Run(const TimedScript& script) { ASSERT_EQ(RunProgram(dir_, script), 3) << "the run ends with the script"; }
  // Attempts that each end in step `step`: a key closes every box. Gives
  // the time the last box was closed.
  // Loads slot 1 from the load screen and plays on as the main menu would
  // start the loaded game, until the script (which ends with a shot of the
  // field, after `shotAfter` ms of play) runs out.
  // The main menu's "LATAA PELI", slot 1, and the game played on.
  void LoadSlotOneAndPlay(int shotAfter) {
    FreshGame("text PPPP\nkey Enter\nkey Down\nkey Enter\nwait " + std::to_string(shotAfter) + "\n" +
              ShotCommand("loaded.png") + "\nwait 10");
    InitSettings();
    Game.LevelSet = 3;  // the menu's choice gives way to the saved one
    EXPECT_THROW(PlayOneGame(), ScriptEnded);
  }
  static int Attempts(TimedScript& script, int start, int count, int step, const std::string& key = "key Space") {
    int t = start;
    for (int i = 0; i < count; ++i) {
      t += StepMs * step + BoxMs + KeyAfterBox;
      script.At(t, key);
    }
    return t;
  }
};

TEST_F(ScriptedResults, SaveAfterADeathKeepsTheLevelAndTheLivesLeft) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));  // worm 1 dies in step 3
  TimedScript script = StartOfGame();
  const int boxClosed = Attempts(script, GameStart, 1, 3, "key s");
  script.At(boxClosed + 100, "key Down")
      .At(boxClosed + 150, "key Enter")
      .At(boxClosed + 200, "text Aamu")
      .At(boxClosed + 250, "key Enter")
      .At(boxClosed + 300, "shot next.png");
  Run(script);
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"Aamu", "vapaa", "vapaa", "vapaa", "vapaa"}));
  // Level 1, Speed 10, four saves left, one player, 4 lives; players 2 and 3 as the game holds them.
  EXPECT_EQ(dir_.Read("save.001"), SaveFile({1, 10, 4, 1, 0, 4, 0, 5, 0, 5, 5, 1}));
  EXPECT_EQ(Shot("next.png").At(CellX(33, 8), CellY(8, 0)), 100) << "the game goes on with the level";

  // That save loaded and played on: level 1 again, with 4 lives and 4 saves.
  LoadSlotOneAndPlay(2 * StepMs + 75);
  EXPECT_EQ(Game.LevelNumber, 1);
  EXPECT_EQ(Game.Lives[1], 4);
  EXPECT_EQ(Game.SavesLeft, 4);
  EXPECT_EQ(Game.Speed, 10);
  const PngImage shot = Shot("loaded.png");
  EXPECT_EQ(shot.At(CellX(33, 8), CellY(8, 0)), 100) << "level 1's wall";
  EXPECT_EQ(shot.At(CellX(32, 8), CellY(8, 0)), 1) << "worm 1 two cells on";
}

TEST_F(ScriptedResults, NoSaveAfterTheLastLifeIsLost) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));  // worm 1 dies in step 3
  dir_.Write("pisteet.dat", TableFile(FreshTopTen()));  // a score of 0 stays out of it
  const std::string saveCfg = CrLfLines({"Aamu", "vapaa", "vapaa", "vapaa", "vapaa"});
  const std::string saveOne = SaveFile({1, 10, 4, 1, 0, 4, 0, 5, 0, 5, 5, 1});
  dir_.Write("save.cfg", saveCfg);
  dir_.Write("save.001", saveOne);
  // Four deaths, then s on the box of the fifth and the keys that would save
  // the game over slot 1 had the save screen opened; here they close the
  // table and step the main menu's game mode.
  TimedScript script = StartOfGame();
  const int fourth = Attempts(script, GameStart, 4, 3);
  const int fifth = Attempts(script, fourth, 1, 3, "key s");
  script.At(fifth + 50, "shot after.png")
      .At(fifth + 100, "key Down")
      .At(fifth + 150, "key Enter")
      .At(fifth + 200, "text Loppu")
      .At(fifth + 250, "key Enter");
  Run(script);
  EXPECT_EQ(dir_.Read("save.cfg"), saveCfg);
  EXPECT_EQ(dir_.Read("save.001"), saveOne);
  EXPECT_EQ(Differences(Shot("after.png"), Drawn([] { ReferenceTopTen(FreshTopTen()); }), 50, 70, 750, 460), 0)
      << "the game is over and the table shows";
}

TEST_F(ScriptedResults, SaveAfterAClearHoldsTheNextLevel) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(60, 1, 100));
  dir_.Write("taso2a.dat", WallLevel(60, 2, 100));
  // The level-clearing code typed in step 1 clears the level in step 2.
  TimedScript script = StartOfGame();
  script.At(GameStart + StepMs + 75, "text hyppy");
  const int boxClosed = Attempts(script, GameStart, 1, 2, "key s");
  script.At(boxClosed + 100, "key Up").At(boxClosed + 150, "key Enter").At(boxClosed + 200, "text Toinen")
      .At(boxClosed + 250, "key Enter");
  Run(script);
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "Toinen"}));
  EXPECT_EQ(dir_.Read("save.005"), SaveFile({2, 10, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1}));
}

TEST_F(ScriptedResults, NormalGameEndsOnTheTopTenWithATypedName) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));
  std::vector<std::pair<std::string, int>> table;
  for (int i = 1; i <= 10; ++i) table.emplace_back("Vanha " + std::to_string(i), -i);
  dir_.Write("pisteet.dat", TableFile(table));
  // Five deaths end the game with a score of 0, above every entry.
  TimedScript script = StartOfGame();
  const int over = Attempts(script, GameStart, 5, 3);
  for (int i = 0; i < 7; ++i) script.At(over + 100, "key Backspace");
  script.At(over + 100, "text Voittaja").At(over + 100, "key Enter").At(over + 200, "shot top.png");
  script.At(over + 300, "key Space").At(over + 400, "shot menu.png");
  Run(script);

  table.insert(table.begin(), {"Voittaja", 0});
  table.resize(10);
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(table));
  EXPECT_EQ(Differences(Shot("top.png"), Drawn([&] { ReferenceTopTen(table); }), 50, 70, 750, 460), 0);
  EXPECT_TRUE(ShowsMainMenu(Shot("menu.png"))) << "a key leaves the table for the menu";
}

TEST_F(ScriptedResults, TwoPlayerSiegeEndsWithItsResult) {
  struct Case {
    const char* text;
    int x;
    int wall1;  // worm 1 runs right from column 30 on row 8; worm 2 from 30 on row 10 into column 33
  };
  const Case cases[] = {{"PELAAJA 1 VOITTI", 330, 36}, {"TASAPELI", 340, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir_.Write("setup.cfg", SetupCfg(5, 10, 1));
    dir_.Write("taso1a.dat", LevelFile({{c.wall1, 8, 0, 100}, {33, 10, 0, 100}},
                                       {{{30, 8, 0, 1, 0}, {30, 10, 0, 1, 0}, {30, 12, 0, 1, 0}}}));
    TimedScript script = StartOfGame();
    // Worm 2 dies in step 3 of each attempt, ending it, until player 2 is
    // out; worm 1 then plays alone. With both walls three cells off they die
    // together five times.
    int over = Attempts(script, GameStart, 5, 3);
    if (c.wall1 != 33) over = Attempts(script, over, 5, c.wall1 - 30);
    script.At(over + 1000, "key x").At(over + 1500, "shot result.png").At(over + 2500, "key Space");
    script.At(over + 2600, "shot menu.png");
    Run(script);
    EXPECT_EQ(Differences(Shot("result.png"), Drawn([&] {
                            DrawBevelBox(250, 240, 550, 310);
                            SetColor(0);
                            OutTextXY(c.x, 270, c.text);
                          }),
                          250, 240, 550, 310),
              0);
    EXPECT_FALSE(ShowsMainMenu(Shot("result.png"))) << "the result stands over the field";
    EXPECT_TRUE(ShowsMainMenu(Shot("menu.png"))) << "the key after the pause leaves for the menu";
    EXPECT_FALSE(dir_.Has("pisteet.dat")) << "no high scores for a siege";
  }
}

TEST_F(ScriptedResults, SiegeLeftWithEscShowsNoResult) {
  dir_.Write("setup.cfg", SetupCfg(5, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(60, 1, 100));
  TimedScript script = StartOfGame();
  script.At(GameStart + StepMs + 10, "key Esc").At(GameStart + 3 * StepMs, "shot menu.png");
  Run(script);
  // A result box would hold the field screen for two seconds and a key.
  EXPECT_TRUE(ShowsMainMenu(Shot("menu.png"))) << "straight back to the menu";
}

TEST_F(ScriptedResults, ALoadedGamePlaysOnFromItsLevel) {
  dir_.Write("taso1a.dat", WallLevel(10, 3, 100));
  dir_.Write("taso2a.dat", WallLevel(50, 5, 120));
  dir_.Write("save.cfg", CrLfLines({"Tallessa", "vapaa", "vapaa", "vapaa", "vapaa"}));
  dir_.Write("save.001", SaveFile({2, 12, 3, 2, 700, 3, 400, 0, 0, 5, 5, 1}));
  // At Speed 12 a step is 180 ms: the shot shows the field after two steps.
  LoadSlotOneAndPlay(400);
  EXPECT_EQ(Game.LevelNumber, 2);
  EXPECT_EQ(Game.LevelSet, 1);
  EXPECT_EQ(Game.SavesLeft, 3);
  EXPECT_EQ(Game.Lives[1], 3);
  EXPECT_EQ(Game.PlayerOut[2], 1) << "player 2 was out in the save";
  EXPECT_EQ(Game.Score[1], 698) << "two steps played from the saved score";
  EXPECT_EQ(Game.Score[2], 400) << "an out player's score stands";
  const PngImage shot = Shot("loaded.png");
  EXPECT_EQ(shot.At(CellX(50, 5), CellY(5, 0)), 120) << "level 2's wall";
  EXPECT_EQ(shot.At(CellX(10, 3), CellY(3, 0)), 255) << "not level 1's";
  EXPECT_EQ(shot.At(CellX(31, 8), CellY(8, 0)), 1) << "worm 1 moves";
  EXPECT_EQ(shot.At(CellX(31, 10), CellY(10, 0)), 255) << "worm 2 is out";
}

}  // namespace
