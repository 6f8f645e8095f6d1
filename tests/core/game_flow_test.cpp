/*
 * Plays attempts and games from scripted keys on a simulated clock, then checks the global Game
 * and the pixels on the screen. The fixture's Start resets everything and sets a plain game, so a
 * test makes its own changes after it. Tests enter at different depths, from EndOfAttemptBox alone
 * up to RunGame; those that call RunStep themselves first need ResetAttempt and FindAndLoadLevel.
 * A script that runs out while a key is awaited throws ScriptEnded, which some tests expect as the
 * sign that the game is still waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/attempt.h"
#include "core/game_flow.h"
#include "core/worm_ring.h"
#include "support/game_files.h"
#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "platform/machine/timer.h"
#include "playfield/level_files.h"
#include "support/test_support.h"

namespace {

// Both corners are included, hence the - 1 in the callers: 15 characters from x 335 cover
// 335..454.
int CountPixels(int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += GetPixel(x, y) == colour;
  return n;
}

// The box: eleven nested rectangles 16 (outside) to 26, filled with 26.
void ExpectAttemptBox() {
  // Probes the middle of each side of the box 250..550 by 240..310, going inwards: i = 0 is the
  // outer edge in colour 16, i = 10 the innermost rectangle in 26.
  for (int i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetPixel(250 + i, 275), 16 + i);
    EXPECT_EQ(GetPixel(550 - i, 275), 16 + i);
    EXPECT_EQ(GetPixel(400, 240 + i), 16 + i);
    EXPECT_EQ(GetPixel(400, 310 - i), 16 + i);
  }
  EXPECT_EQ(GetPixel(261, 251), 26);
  EXPECT_EQ(GetPixel(539, 299), 26);
}

// Dark text inside the box lies only in the given band of 8 x 8 characters.
void ExpectBoxTextOnlyAt(int x, int y, int length) {
  EXPECT_GT(CountPixels(x, y, x + 8 * length - 1, y + 7, 0), 0) << "no text at " << x << ", " << y;
  // The subtraction holds only while the text band lies wholly inside 260..540 by 250..300, the
  // innermost rectangle; a band reaching out of it would be subtracted without having been
  // counted.
  int outside = CountPixels(260, 250, 540, 300, 0) - CountPixels(x, y, x + 8 * length - 1, y + 7, 0);
  EXPECT_EQ(outside, 0) << "dark pixels in the box outside the text";
}

// Worm 1 runs into a wall on its second step; worms 2 and 3 have open rows.
const std::string WallLevel =
    LevelFile({{12, 5, 0, 100}}, {{{10, 5, 0, 1, 0}, {10, 10, 0, 1, 0}, {10, 14, 0, 1, 0}}});
// No walls, no food: every worm moves freely along its row.
const std::string OpenLevel = LevelFile({}, {{{10, 5, 0, 1, 0}, {10, 10, 0, 1, 0}, {10, 14, 0, 1, 0}}});

// Each test gets a fixture and game directory of its own, but the cases looped over within one
// test share them, so a level file written for one case is still there for the next.
class GameFlow : public ::testing::Test {
 protected:
  // A normal game of the given players on level set "a", steps of 100 ms.
  void Start(std::string_view script, int players = 1) {
    // The reset and the default settings come first; the values below would otherwise be
    // overwritten.
    FreshGame(script);
    InitSettings();
    Game.GameMode = static_cast<std::int16_t>(players);
    Game.PlayerCount = static_cast<std::int16_t>(players);
    Game.LevelSet = 1;
    Game.LevelNumber = 1;
    Game.Lives.Fill(5);
    Game.Score.Fill(0);
    Game.SavesLeft = 5;
    Game.TickDelay = 100;
  }
  // The letters of a cheat code as typed.
  static std::string CheatCode(int n) {
    // The codes are read from Game after a fresh start, which wipes the running game. A test
    // therefore calls this before Start or within its argument, which is evaluated before Start
    // resets the game again.
    FreshGame();
    InitSettings();
    std::string code;
    for (int i = 1; i <= CheatCodeLetters; ++i) code += static_cast<char>(Game.CheatCodes[n][i]);
    return code;
  }

  TempGameDir dir;
};

TEST(DeathMessage, OneTextForEachSetOfDeadPlayers) {
  struct Case {
    std::array<std::int16_t, 3> died;
    PlacedText message;
  };
  // The x values keep each text near the box's middle column 400: 335 + 15 * 8 / 2 = 395 and 310 +
  // 23 * 8 / 2 = 402. With nobody dead the message is an empty PlacedText.
  const Case cases[] = {
      {{1, 0, 0}, {"PELAAJA 1 KUOLI", 335, 270}},
      {{0, 1, 0}, {"PELAAJA 2 KUOLI", 335, 270}},
      {{0, 0, 1}, {"PELAAJA 3 KUOLI", 335, 270}},
      {{1, 1, 0}, {"PELAAJA 1 JA 2 KUOLIVAT", 310, 270}},
      {{1, 0, 1}, {"PELAAJA 1 JA 3 KUOLIVAT", 310, 270}},
      {{0, 1, 1}, {"PELAAJA 2 JA 3 KUOLIVAT", 310, 270}},
      {{1, 1, 1}, {"KAIKKI PELAAJAT KUOLIVAT", 307, 270}},
      {{0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.text);
    Game = GameState{};
    for (int p = 1; p <= 3; ++p) Game.PlayerDied[p] = c.died[static_cast<std::size_t>(p - 1)];
    EXPECT_EQ(DeathMessage(), c.message);
  }
}

TEST(MissingLevelsMessage, EverySetHasALineOnTheScreen) {
  struct Case {
    std::int16_t set;
    PlacedText message;
  };
  const Case cases[] = {
      {1, {"Tasot puutuvat!!! kopioi tasot peli hakemistoon.", 250, 300}},
      {2, {"Tasosarjan B tasot puuttuvat!!", 280, 300}},
      {5, {"Tasosarjan E tasot puuttuvat!!", 280, 300}},
      {6, {Cp437("Ei löydy omia tasoja!!"), 10, 300}},
  };
  for (const auto& c : cases) {
    Game = GameState{};
    Game.LevelSet = c.set;
    const auto message = MissingLevelsMessage();
    EXPECT_EQ(message, c.message);
    // Counts one byte as one 8 pixel character, which is why the expected text with an ö goes
    // through Cp437. The longest line, 48 characters from 250, ends before 634.
    EXPECT_LE(message.x + 8 * static_cast<int>(message.text.size()), ScreenWidth);
  }
}

TEST_F(GameFlow, BoxShowsWhoDiedAndTakesTheirLives) {
  struct Case {
    std::array<std::int16_t, 3> died;
    bool noLifeLoss;
    int x, length;
    std::array<std::int16_t, 3> lives;
  };
  const Case cases[] = {
      {{1, 0, 0}, false, 335, 15, {4, 5, 5}},
      {{0, 1, 0}, false, 335, 15, {5, 4, 5}},
      {{0, 0, 1}, false, 335, 15, {5, 5, 4}},
      {{1, 1, 0}, false, 310, 23, {4, 4, 5}},
      {{1, 0, 1}, false, 310, 23, {4, 5, 4}},
      {{0, 1, 1}, false, 310, 23, {5, 4, 4}},
      {{1, 1, 1}, false, 307, 24, {4, 4, 4}},
      {{1, 1, 1}, true, 307, 24, {5, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.died[0] << c.died[1] << c.died[2] << " no loss " << c.noLifeLoss);
    // The x comes at 2500 ms, after the box's pause. During the pause it would be dropped, and the
    // box would then wait until the script ran out.
    Start("wait 2500\nkey x\n", 3);
    ClearDevice();
    Game.SomeoneDied = true;
    Game.NoLifeLoss = c.noLifeLoss;
    for (int p = 1; p <= 3; ++p) Game.PlayerDied[p] = c.died[static_cast<std::size_t>(p - 1)];
    EndOfAttemptBox();
    ExpectAttemptBox();
    ExpectBoxTextOnlyAt(c.x, 270, c.length);
    EXPECT_EQ(Game.Lives[1], c.lives[0]);
    EXPECT_EQ(Game.Lives[2], c.lives[1]);
    EXPECT_EQ(Game.Lives[3], c.lives[2]);
  }
}

TEST_F(GameFlow, BoxAfterAClearNamesThePlayersAndOffersASave) {
  struct Case {
    int players;
    std::int16_t savesLeft;
    int x, length;
  };
  const Case cases[] = {{1, 5, 304, 26}, {2, 1, 296, 28}, {3, 5, 296, 28}, {1, 0, 304, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.players << " players, saves " << c.savesLeft);
    Start("wait 2500\nkey x\n", c.players);
    ClearDevice();
    Game.LevelCleared = true;
    Game.SavesLeft = c.savesLeft;
    EndOfAttemptBox();
    ExpectAttemptBox();
    EXPECT_GT(CountPixels(c.x, 260, c.x + 8 * c.length - 1, 267, 0), 0);
    const int hint = CountPixels(280, 285, 280 + 8 * 32 - 1, 292, 0);
    if (c.savesLeft > 0)
      EXPECT_GT(hint, 0);
    else
      EXPECT_EQ(hint, 0);
    // Rows 268..284 lie between the clear text at 260..267 and the save hint at 285..292; a death
    // text at y 270 would fall into them.
    EXPECT_EQ(CountPixels(260, 268, 540, 284, 0), 0) << "no death text after a clear";
    EXPECT_EQ(Game.Lives[1], 5);
  }
}

// s after the box opens the save screen only while the game goes on: with
// saves left and some player still in after this attempt's lives are taken.
// The save screen waits for keys the script no longer has.
TEST_F(GameFlow, SAfterTheBoxSavesOnlyAGameThatGoesOn) {
  struct Case {
    const char* what;
    int players;
    std::array<std::int16_t, 3> lives, died, out;
    bool noLifeLoss, cleared;
    bool opensSaveScreen;
  };
  // Seats that do not play are marked out but still hold 5 lives, so a check that looked at lives
  // alone would let a finished game go on.
  const Case cases[] = {
      {"a life left after the death", 1, {2, 5, 5}, {1, 0, 0}, {0, 1, 1}, false, false, true},
      {"the last life lost", 1, {1, 5, 5}, {1, 0, 0}, {0, 1, 1}, false, false, false},
      {"the last life kept by the cheat", 1, {1, 5, 5}, {1, 0, 0}, {0, 1, 1}, true, false, true},
      {"player 1's last life, player 2 plays on", 2, {1, 3, 5}, {1, 0, 0}, {0, 0, 1}, false, false, true},
      {"both players' last lives", 2, {1, 1, 5}, {1, 1, 0}, {0, 0, 1}, false, false, false},
      {"player 2 out before, player 1's last life", 2, {1, 0, 5}, {1, 0, 0}, {0, 1, 1}, false, false, false},
      {"a clear", 1, {1, 5, 5}, {0, 0, 0}, {0, 1, 1}, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start("wait 2500\nkey s\n", c.players);
    for (int p = 1; p <= 3; ++p) {
      const auto i = static_cast<std::size_t>(p - 1);
      Game.Lives[p] = c.lives[i];
      Game.PlayerDied[p] = c.died[i];
      Game.PlayerOut[p] = c.out[i];
    }
    Game.SomeoneDied = !c.cleared;
    Game.LevelCleared = c.cleared;
    Game.NoLifeLoss = c.noLifeLoss;
    // Without a save screen the s is just the key that closes the box, so the call returns
    // normally.
    if (c.opensSaveScreen)
      EXPECT_THROW(EndOfAttemptBox(), ScriptEnded);
    else
      EXPECT_NO_THROW(EndOfAttemptBox());
  }
}

TEST_F(GameFlow, KeysDuringTheBoxPauseAreDiscarded) {
  // The keys come at 500, 500, 2400 and 2600 ms. With saves left after a clear, an s kept from the
  // pause would open the save screen instead of closing the box.
  Start("wait 500\nkey a\nkey s\nwait 1900\nkey b\nwait 200\nkey c\n");
  Game.LevelCleared = true;
  EndOfAttemptBox();
  // a and s came during the pause and were dropped, b continued, c comes next.
  EXPECT_EQ(ClockMilliseconds(), 2400u);
  EXPECT_EQ(ReadKey(), 'c');
}

TEST_F(GameFlow, WallDeathEndsTheAttemptWithTheBox) {
  dir.Write("taso1a.dat", WallLevel);
  Start("wait 3000\nkey x\n");
  // Worm 1 starts in column 10, moves to 11 in the first step and runs into the wall in column 12
  // in the second.
  PlayAttempt();
  EXPECT_TRUE(Game.SomeoneDied);
  EXPECT_EQ(Game.PlayerDied[1], 1);
  EXPECT_EQ(Game.Lives[1], 4);
  EXPECT_EQ(DeathMessage().text, "PELAAJA 1 KUOLI");
  ExpectAttemptBox();
  ExpectBoxTextOnlyAt(335, 270, 15);
  EXPECT_EQ(GetPixel(188, 38), 100) << "the fatal move into the wall (12, 5) is not painted";
  // Two steps of 100 ms, the box's pause, then the key at 3000.
  EXPECT_EQ(ClockMilliseconds(), 3000u);
}

TEST_F(GameFlow, HeadsMeetingKillBothWorms) {
  // The worms start in columns 10 and 14 of the same row facing each other, so both heads reach
  // column 12 in the second step.
  dir.Write("taso1a.dat", LevelFile({}, {{{10, 5, 0, 1, 0}, {14, 5, 0, -1, 0}, {10, 14, 0, 1, 0}}}));
  Start("wait 3000\nkey x\n", 2);
  PlayAttempt();
  EXPECT_EQ(DeathMessage().text, "PELAAJA 1 JA 2 KUOLIVAT");
  EXPECT_EQ(Game.Lives[1], 4);
  EXPECT_EQ(Game.Lives[2], 4);
  ExpectBoxTextOnlyAt(310, 270, 23);
}

TEST_F(GameFlow, ClearInTheStepOfADeathCountsAsACleared) {
  dir.Write("taso1a.dat", WallLevel);
  // The level-clearing code typed during the pause of the step in which worm 1 hits the wall.
  Start("wait 150\ntext " + CheatCode(2) + "\nwait 3000\nkey x\n");
  PlayAttempt();
  EXPECT_TRUE(Game.SomeoneDied);
  EXPECT_TRUE(Game.LevelCleared);
  // SomeoneDied stays set, but the clear takes back who died, so the attempt costs neither a life
  // nor the seat.
  EXPECT_EQ(Game.PlayerDied[1], 0);
  EXPECT_EQ(Game.Lives[1], 5);
  EXPECT_EQ(Game.PlayerOut[1], 0);
  EXPECT_EQ(CountPixels(304, 260, 304 + 8 * 26 - 1, 267, 0) > 0, true);
  EXPECT_EQ(CountPixels(260, 268, 540, 284, 0), 0) << "no death text";
}

TEST_F(GameFlow, PlayersOutAfterTheAttempt) {
  struct Case {
    const char* what;
    int players;
    std::array<std::int16_t, 3> lives;
    bool noLifeLoss;
    std::array<std::int16_t, 3> out;
    bool gameOver;
  };
  const Case cases[] = {
      {"one player, last life", 1, {1, 5, 5}, false, {1, 1, 1}, true},
      {"one player, lives left: seats 2 and 3 out", 1, {5, 5, 5}, false, {0, 1, 1}, false},
      {"two players, player 1's last life", 2, {1, 3, 5}, false, {1, 0, 1}, false},
      {"three players, player 2 already without lives", 3, {2, 0, 5}, false, {0, 1, 0}, false},
      {"last life kept by the cheat", 1, {1, 5, 5}, true, {0, 1, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only worm 1 meets the wall, so only player 1 can lose a life here. Player 2 of the
    // three-player case goes out for having 0 lives, without dying in this attempt.
    dir.Write("taso1a.dat", WallLevel);
    Start("wait 3000\nkey x\n", c.players);
    for (int p = 1; p <= 3; ++p) Game.Lives[p] = c.lives[static_cast<std::size_t>(p - 1)];
    Game.NoLifeLoss = c.noLifeLoss;
    PlayAttempt();
    EXPECT_EQ(Game.PlayerOut[1], c.out[0]);
    EXPECT_EQ(Game.PlayerOut[2], c.out[1]);
    EXPECT_EQ(Game.PlayerOut[3], c.out[2]);
    // The game is over only in the case where all three seats are out.
    EXPECT_EQ(Game.GameOver, c.gameOver);
  }
}

TEST_F(GameFlow, EscEndsTheGameAfterTheStepWithoutABox) {
  dir.Write("taso1a.dat", WallLevel);
  // Esc falls into the first step, which ends at 100 ms. No further key follows, so a box waiting
  // for one would run the script out and fail the test.
  Start("wait 50\nkey Esc\nwait 5000\n");
  PlayLevels();
  EXPECT_TRUE(Game.QuitRequested);
  EXPECT_EQ(ClockMilliseconds(), 100u);  // one step
  EXPECT_EQ(Game.HeadIndex, 4);          // the step was completed
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(Game.Lives[1], 5);
  EXPECT_FALSE(Game.GameOver);
  EXPECT_EQ(CountPixels(250, 240, 550, 310, 16), 0) << "no box";
}

TEST_F(GameFlow, MissingLevelsRunOneEmptyStep) {
  Start("wait 5000\n");
  Game.LevelSet = 6;
  // Set beforehand so that the check below can see it cleared even though no level was found.
  Game.GameLoaded = true;
  PlayLevels();
  EXPECT_TRUE(Game.LevelsMissing);
  EXPECT_FALSE(Game.GameLoaded);
  EXPECT_EQ(Game.LevelNumber, 0);
  EXPECT_EQ(ClockMilliseconds(), 100u);
  EXPECT_EQ(Game.HeadIndex, StartEntry);  // nothing moved
  EXPECT_EQ(CountPixels(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0), ScreenWidth * ScreenHeight) << "nothing painted";
}

TEST_F(GameFlow, MissingOwnLevelsShowTheirMessageAlone) {
  Start("key Enter\nwait 1000\nkey x\n");
  Game.LevelSet = 6;
  PlayOneGame();
  EXPECT_TRUE(Game.LevelsMissing);
  EXPECT_EQ(ClockMilliseconds(), 1000u);  // the key after the message was awaited
  // Copied before ClearDevice, as the comparison picture is drawn on the same screen.
  const ScreenBuffer shown = ScreenPixels();
  // The same line drawn by hand on a cleared screen, in colour 1 (left by the new-game start).
  ClearDevice();
  SetColor(1);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(10, 300, Cp437("Ei löydy omia tasoja!!"));
  EXPECT_TRUE(shown == ScreenPixels());
  // Two blank screens would also be equal; this makes sure the text is there.
  EXPECT_GT(CountPixels(10, 300, 10 + 8 * 22 - 1, 307, 1), 0);
}

TEST_F(GameFlow, StepQueuesKeysForTheirPlayersAndAppliesOnePerStep) {
  dir.Write("taso1a.dat", OpenLevel);
  // Player 1 (moving right) types up and then left; player 2 types up.
  Start("wait 50\nkey 8\nkey 4\nkey r\nwait 5000\n", 2);
  ResetAttempt();
  FindAndLoadLevel();
  RunStep();
  EXPECT_EQ(Game.DirX[1], 0);
  EXPECT_EQ(Game.DirY[1], -1);
  EXPECT_EQ(Game.DirX[2], 0);
  EXPECT_EQ(Game.DirY[2], -1);
  // The left key waited in player 1's queue. Had both keys been applied in the first step, the up
  // turn would have been lost and the worm, moving right, sent straight back.
  RunStep();
  EXPECT_EQ(Game.DirX[1], -1);
  EXPECT_EQ(Game.DirY[1], 0);
  EXPECT_EQ(Game.DirY[2], -1);
}

TEST_F(GameFlow, SharedKeyTurnsEveryPlayerBoundToIt) {
  dir.Write("taso1a.dat", OpenLevel);
  Start("wait 50\nkey 8\nwait 5000\n", 3);
  // Changed after Start, which sets the bindings to their defaults. Player 2 keeps its own up key
  // and so moves on to the right.
  Game.KeyBindings[KeyUp][3] = '8';
  ResetAttempt();
  FindAndLoadLevel();
  RunStep();
  EXPECT_EQ(Game.DirY[1], -1);
  EXPECT_EQ(Game.DirY[2], 0) << "not bound for player 2";
  EXPECT_EQ(Game.DirX[2], 1);
  EXPECT_EQ(Game.DirY[3], -1);
}

TEST_F(GameFlow, ScoreCountersRepaintOnTheirSchedule) {
  struct Case {
    std::int16_t interval;
    std::vector<int> repaintSteps;
  };
  // With interval n the first repaint comes in step n and the next ones every n + 1 steps: n = 2
  // gives 2, 5, 8, 11. The score itself falls by one each step, so after step 4 it is 4996 while
  // the counter still shows 00004998.
  const Case cases[] = {{1, {1, 3, 5, 7, 9, 11}}, {2, {2, 5, 8, 11}}, {3, {3, 7, 11}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    dir.Write("taso1a.dat", OpenLevel);
    Start("wait 5000\n");
    Game.Score[1] = 5000;
    ResetAttempt();
    FindAndLoadLevel();
    Game.ScoreRefreshInterval = c.interval;
    int lastRepaint = 0;
    for (int step = 1; step <= 12; ++step) {
      RunStep();
      if (std::find(c.repaintSteps.begin(), c.repaintSteps.end(), step) != c.repaintSteps.end()) lastRepaint = step;
      EXPECT_EQ(Game.Score[1], 5000 - step);
      // Before the first repaint lastRepaint is 0, so the counter must still show the 5000 it
      // started with.
      EXPECT_EQ(Game.CounterText[1].View(), "0000" + std::to_string(5000 - lastRepaint)) << "step " << step;
    }
  }
}

TEST_F(GameFlow, SiegeCountersCountTwoPerStepAndShowEveryStep) {
  dir.Write("taso1a.dat", OpenLevel);
  Start("wait 5000\n", 2);
  Game.SiegeMode = true;
  ResetAttempt();
  FindAndLoadLevel();
  for (int step = 1; step <= 3; ++step) {
    RunStep();
    EXPECT_EQ(Game.SurvivalTicks[2], 2 * step);
    // The counter has eight digits; three steps keep the value at 2, 4 and 6, so seven zeros fit
    // in front.
    EXPECT_EQ(Game.CounterText[2].View(), "0000000" + std::to_string(2 * step));
  }
  EXPECT_EQ(Game.Score[1], 0);
}

TEST_F(GameFlow, FirstGameShowsTheFieldOfLevelOne) {
  dir.Write("taso1a.dat", LevelFile({{30, 8, 0, 100}}, {{{10, 5, 0, 1, 0}, {10, 10, 0, 1, 0}, {10, 14, 0, 1, 0}}}));
  // A key cuts the intro, its picture is held, Enter starts a game.
  FreshGame("key x\nwait 7000\nkey Enter\nwait 100\n");
  // RunGame goes on asking for keys, so the end of the script is the way out; the state and the
  // screen are checked as they were at that moment.
  EXPECT_THROW(RunGame(), ScriptEnded);
  EXPECT_TRUE(dir.Has("setup.cfg"));
  EXPECT_EQ(Game.LevelText.View(), "1");
  // The wall cell (30, 8) of layer 0 in the side view, and the status bar's bevel.
  EXPECT_EQ(GetPixel(350, 56), 100);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(GetPixel(10 + i, 578), 16 + i) << i;
}

}  // namespace
