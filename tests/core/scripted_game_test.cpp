// Whole games played by the built program from key scripts, judged by the
// shots it writes: the intro cut short, a new game from the menu, play.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "playfield/bevel_box.h"
#include "support/game_files.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/replay/headless.h"
#include "support/png_reader.h"

namespace {

std::string Settings(int gameMode, int speed, int levelSet) { return SetupCfg(gameMode, speed, levelSet); }

// Cuts the intro with a key, waits out its hold and starts a game with Enter
// at 6100 ms. At Speed 10 a step takes 150 ms, so a shot at StepTime(k) shows
// the field after k steps.
const std::string StartGame = "key Space\nwait 6100\nkey Enter\n";
constexpr int GameStart = 6100, StepMs = 150;
int StepTime(int k) { return GameStart + StepMs * k + StepMs / 2; }

// Side-view pixels of cell (c, r, z): line i runs at y = 110z + 6r + 5 + i
// from x = 10c - 6r + 97 - i, ten pixels long. This is the middle of line 3.
int CellX(int c, int r) { return 10 * c - 6 * r + 97 - 3 + 4; }
int CellY(int r, int z) { return 110 * z + 6 * r + 5 + 3; }

class ScriptedGame : public ::testing::Test {
 protected:
  // Runs the program in the game directory on a script whose lines are
  // (time, command) pairs in order; the status must be the script's end.
  void Run(const std::vector<std::pair<int, std::string>>& events, const std::string& prefix = StartGame) {
    std::string script = prefix;
    int now = GameStart;
    for (const auto& [time, command] : events) {
      if (time > now) script += "wait " + std::to_string(time - now) + "\n";
      now = std::max(now, time);
      script += command + "\n";
    }
    dir_.Write("s.txt", script);
    const std::string command = "cd '" + dir_.Path().string() + "' && '" KIEMURA_BINARY_DIR
                                "/kiemurakilpa' --dir . --script s.txt >/dev/null 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 3) << "the run ends with the script";
  }
  PngImage Shot(const std::string& name) const {
    PngImage image = ReadPng(dir_.Path() / name);
    EXPECT_TRUE(image.ok) << name;
    return image;
  }

  TempGameDir dir_;
};

// The region of the shot against the same region drawn by the given routine
// on a fresh in-memory screen.
template <typename Draw>
void ExpectRegionAsDrawn(const PngImage& shot, int x1, int y1, int x2, int y2, Draw draw) {
  ASSERT_EQ(StartHeadless("").Why(), "");
  draw();
  int differing = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) differing += shot.At(x, y) != GetPixel(x, y);
  EXPECT_EQ(differing, 0) << "region " << x1 << "," << y1 << " .. " << x2 << "," << y2;
}

void ExpectBoxText(const PngImage& shot, const std::string& text, int x) {
  ExpectRegionAsDrawn(shot, 250, 240, 550, 310, [&] {
    DrawBevelBox(250, 240, 550, 310);
    SetColor(0);
    OutTextXY(x, 270, text);
  });
}

void ExpectLives(const PngImage& shot, int player, const std::string& lives) {
  const int x = 230 + 265 * (player - 1);
  ExpectRegionAsDrawn(shot, x, 570, x + 15, 585, [&] {
    SetColor(26);
    for (int y = 570; y <= 585; ++y) Line(x, y, x + 15, y);
    SetColor(0);
    OutTextXY(x, 575, lives);
  });
}

TEST_F(ScriptedGame, FirstGameShowsItsLevelFromTheGameDirectory) {
  dir_.Write("setup.cfg", Settings(1, 10, 1));
  dir_.Write("taso1a.dat", LevelFile({{1, 1, 0, 100}, {69, 16, 4, 140}, {5, 3, 2, 60}},
                                     {{{30, 8, 0, 1, 0}, {30, 10, 0, 1, 0}, {30, 12, 0, 1, 0}}}));
  Run({{GameStart + 10, "shot field.png"}});
  const PngImage shot = Shot("field.png");
  ASSERT_EQ(shot.width, 800u);
  ASSERT_EQ(shot.height, 600u);

  // Walls in their own colours at the corner cells; an empty cell in 255.
  EXPECT_EQ(shot.At(100, 12), 100);
  EXPECT_EQ(shot.At(109, 12), 100);
  EXPECT_EQ(shot.At(95, 17), 100);
  EXPECT_EQ(shot.At(685, 110 * 4 + 107), 140);
  EXPECT_EQ(shot.At(694, 110 * 4 + 107), 140);
  EXPECT_EQ(shot.At(CellX(5, 3), CellY(3, 2)), 60);
  EXPECT_EQ(shot.At(CellX(40, 8), CellY(8, 0)), 255);
  // The side-view outline and slab of every layer, the status bar's frame and face.
  for (int z = 0; z < 5; ++z) {
    EXPECT_EQ(shot.At(400, 110 * z + 11), 15);
    EXPECT_EQ(shot.At(300, 110 * z + 109), 15);
    EXPECT_EQ(shot.At(300, 110 * z + 111), 7);
    EXPECT_EQ(shot.At(300, 110 * z + 113), 8);
  }
  EXPECT_EQ(shot.At(10, 577), 16);
  EXPECT_EQ(shot.At(20, 577), 26);
  EXPECT_EQ(shot.At(700, 572), 26);
  // One food, with its digit 1 in white: 13 white pixels inside the cells of
  // the layers, away from the frame lines.
  int digitPixels = 0;
  for (int z = 0; z < 5; ++z)
    for (int r = 1; r <= 16; ++r)
      for (int i = 1; i <= 6; ++i) {
        const int y = 110 * z + 6 * r + 5 + i;
        for (int c = 1; c <= 69; ++c)
          for (int x = 10 * c - 6 * r + 97 - i; x <= 10 * c - 6 * r + 106 - i; ++x) digitPixels += shot.At(x, y) == 15;
      }
  EXPECT_EQ(digitPixels, 13);
  ExpectLives(shot, 1, "5");
}

TEST_F(ScriptedGame, OwnLevelsMissingShowTheirLineAlone) {
  dir_.Write("setup.cfg", Settings(1, 10, 6));
  Run({{GameStart + 500, "shot missing.png"}});
  const PngImage shot = Shot("missing.png");
  // The line in the colour left by the menu's start, 1, over the cleared screen.
  ExpectRegionAsDrawn(shot, 0, 0, 799, 599, [] {
    SetColor(1);
    OutTextXY(10, 300, Cp437("Ei löydy omia tasoja!!"));
  });
}

TEST_F(ScriptedGame, WormGrowsTurnsOnQueuedKeysWrapsAndChangesLayer) {
  dir_.Write("setup.cfg", Settings(1, 10, 1));
  dir_.Write("taso1a.dat", LevelFile({}, {{{66, 8, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
  // Steps 1..3 right to 69; step 4 wraps to 1; "8" and "4" typed within one
  // step turn the worm up on step 5 and left on step 6; "å" moves it to
  // layer 4 on step 7.
  Run({{StepTime(2), "shot grow.png"},
       {StepTime(4), "shot wrap.png"},
       {StepTime(4), "text 84"},
       {StepTime(6), "shot turns.png"},
       {StepTime(6), "key å"},
       {StepTime(7), "shot layer.png"}});

  const PngImage grow = Shot("grow.png");
  EXPECT_EQ(grow.At(CellX(66, 8), CellY(8, 0)), 255) << "the start cell is never painted";
  EXPECT_EQ(grow.At(CellX(67, 8), CellY(8, 0)), 1);
  EXPECT_EQ(grow.At(CellX(68, 8), CellY(8, 0)), 1);
  EXPECT_EQ(grow.At(CellX(69, 8), CellY(8, 0)), 255);

  const PngImage wrap = Shot("wrap.png");
  for (int c : {68, 69, 1}) EXPECT_EQ(wrap.At(CellX(c, 8), CellY(8, 0)), 1) << c;
  EXPECT_EQ(wrap.At(CellX(67, 8), CellY(8, 0)), 255) << "the tail released";

  const PngImage turns = Shot("turns.png");
  EXPECT_EQ(turns.At(CellX(1, 8), CellY(8, 0)), 1);
  EXPECT_EQ(turns.At(CellX(1, 7), CellY(7, 0)), 1) << "up on step 5";
  EXPECT_EQ(turns.At(CellX(69, 7), CellY(7, 0)), 1) << "left on step 6, round the edge";
  EXPECT_EQ(turns.At(CellX(69, 8), CellY(8, 0)), 255);

  const PngImage layer = Shot("layer.png");
  EXPECT_EQ(layer.At(CellX(68, 7), CellY(7, 4)), 1) << "layer up from 0 wraps to 4, one cell on";
  EXPECT_EQ(layer.At(CellX(1, 8), CellY(8, 0)), 255);
}

TEST_F(ScriptedGame, DeathOnAWallShowsTheBoxAndCostsALife) {
  dir_.Write("setup.cfg", Settings(1, 10, 1));
  dir_.Write("taso1a.dat", LevelFile({{33, 8, 0, 100}}, {{{30, 8, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
  Run({{StepTime(3) + 500, "shot dead.png"}});
  const PngImage shot = Shot("dead.png");
  ExpectBoxText(shot, "PELAAJA 1 KUOLI", 335);
  ExpectLives(shot, 1, "4");
  EXPECT_EQ(shot.At(CellX(33, 8), CellY(8, 0)), 100) << "the fatal move is not painted";
}

TEST_F(ScriptedGame, TwoWormsDyingHeadOn) {
  dir_.Write("setup.cfg", Settings(2, 10, 1));
  dir_.Write("taso1a.dat", LevelFile({}, {{{10, 8, 0, 1, 0}, {14, 8, 0, -1, 0}, {1, 1, 0, 1, 0}}}));
  Run({{StepTime(2) + 500, "shot headon.png"}});
  const PngImage shot = Shot("headon.png");
  ExpectBoxText(shot, "PELAAJA 1 JA 2 KUOLIVAT", 310);
  ExpectLives(shot, 1, "4");
  ExpectLives(shot, 2, "4");
}

TEST_F(ScriptedGame, ClearedLevelNamesThePlayersAndOffersASave) {
  // The level-clearing code ends the attempt with the cleared box.
  struct Case {
    int gameMode;
    const char* text;
    int x;
  };
  const Case cases[] = {{1, "PÄÄSIT SEURAAVALLE TASOLLE", 304}, {2, "PÄÄSITTE SEURAAVALLE TASOLLE", 296}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir_.Write("setup.cfg", Settings(c.gameMode, 10, 1));
    dir_.Write("taso1a.dat", LevelFile({}, {{{30, 8, 0, 1, 0}, {30, 12, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
    Run({{StepTime(1), "text hyppy"}, {StepTime(2) + 500, "shot cleared.png"}});
    const PngImage shot = Shot("cleared.png");
    ExpectRegionAsDrawn(shot, 250, 240, 550, 310, [&] {
      DrawBevelBox(250, 240, 550, 310);
      SetColor(0);
      OutTextXY(c.x, 260, Cp437(c.text));
      OutTextXY(280, 285, "Paina S-kirjainta tallentaaksesi");
    });
    ExpectLives(shot, 1, "5");
  }
}

TEST_F(ScriptedGame, ViewSwitchAndGridRedrawAndEscEndsTheGame) {
  dir_.Write("setup.cfg", Settings(1, 10, 1));
  dir_.Write("taso1a.dat", LevelFile({{5, 5, 1, 100}}, {{{30, 8, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}}}));
  // Keys typed during a step's wait act when it ends: F3 in step 4, F1 in
  // step 5, Esc in step 6.
  Run({{StepTime(3), "key F3"},
       {StepTime(4), "shot top.png"},
       {StepTime(4) + 10, "key F1"},
       {StepTime(5), "shot grid.png"},
       {StepTime(5) + 10, "key Esc"},
       {StepTime(6) + 1000, "key Space"},  // closes the high-score table
       {StepTime(6) + 3000, "shot ended.png"}});

  // Top view: cell (c, r, z) covers x 6c+26..6c+31, y 110z+6r+5..110z+6r+10.
  const PngImage top = Shot("top.png");
  EXPECT_EQ(top.At(30, 50), 15) << "the outer frame";
  EXPECT_EQ(top.At(6 * 5 + 28, 110 + 6 * 5 + 7), 100) << "the wall";
  for (int c : {32, 33, 34}) EXPECT_EQ(top.At(6 * c + 28, 6 * 8 + 7), 1) << "the worm redrawn, " << c;
  EXPECT_EQ(top.At(6 * 31 + 28, 6 * 8 + 7), 255);

  // The grid over the picture: the row lines y = 110z + 11 + 6k, columns x = 32 + 6k.
  const PngImage grid = Shot("grid.png");
  EXPECT_EQ(grid.At(100, 11 + 6 * 4), 7);
  EXPECT_EQ(grid.At(32 + 6 * 20, 110 * 3 + 50), 7);
  EXPECT_EQ(top.At(32 + 6 * 20, 110 * 3 + 50), 255) << "no grid before F1";

  // After Esc the step ends with no box and the game is over: past the
  // high-score table, the main menu is back, its first button's bevel and
  // the cleared field area.
  const PngImage ended = Shot("ended.png");
  EXPECT_EQ(ended.At(250, 110), BevelOuterColour);
  EXPECT_EQ(ended.At(100, 300), 0);
}

}  // namespace
