#include <gtest/gtest.h>

#include <string>

#include "core/attempt.h"
#include "core/game_flow.h"
#include "support/game_files.h"
#include "core/game_keys.h"
#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "playfield/field_screen.h"
#include "playfield/level_files.h"
#include "support/test_support.h"

namespace {

constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63;

// Settings and cheat codes of a fresh start, a one-player game on an empty
// field drawn in the side view, with worm 1's body on row 5.
class GameKeys : public ::testing::Test {
 protected:
  void Start(std::string_view script = "wait 10000\n") {
    FreshGame(script);
    InitSettings();
    Game.PlayerCount = 1;
    Game.LevelSet = 1;
    Game.LevelNumber = 3;
    Game.Lives.Fill(5);
    Game.TickDelay = 100;
    Game.CheatProgress.Fill(1);
    Game.Field[20][5][0] = 1;
    Game.Field[21][5][0] = 1;
  }
  std::string Code(int n) const {
    std::string code;
    for (int i = 1; i <= CheatCodeLetters; ++i) code += static_cast<char>(Game.CheatCodes[n][i]);
    return code;
  }
  static void Type(std::string_view bytes) {
    for (const char b : bytes) {
      const auto key = static_cast<std::uint8_t>(b);
      MatchCheatCodes(key);
      HandleGameKey(key);
    }
  }

  TempGameDir dir;
};

TEST_F(GameKeys, F4AndF5StepTheScoreRefreshWithinItsRange) {
  struct Case {
    std::int16_t before;
    std::uint8_t key;
    std::int16_t after;
  };
  const Case cases[] = {
      {1, F4, 1}, {2, F4, 1}, {10, '>', 9},  // '>' is F4's byte
      {1, F5, 2}, {4999, '?', 5000}, {5000, F5, 5000},
      {6000, 'x', 5000},  // every key holds it within range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << " key " << int{c.key});
    Start();
    Game.ScoreRefreshInterval = c.before;
    HandleGameKey(c.key);
    EXPECT_EQ(Game.ScoreRefreshInterval, c.after);
  }
}

TEST_F(GameKeys, F1DrawsTheGridOverThePictureThenRedrawsWithoutIt) {
  Start();
  DrawFieldScreen();
  const ScreenBuffer picture = ScreenPixels();

  HandleGameKey(';');  // the byte of F1
  EXPECT_TRUE(Game.GridVisible);
  int changed = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (ScreenPixels()[i] == picture[i]) continue;
    ++changed;
    ASSERT_EQ(ScreenPixels()[i], 7) << "pixel " << i % ScreenWidth << ", " << i / ScreenWidth;
  }
  EXPECT_GT(changed, 0);

  HandleGameKey(0);
  HandleGameKey(F1);
  EXPECT_FALSE(Game.GridVisible);
  EXPECT_TRUE(ScreenPixels() == picture);
}

TEST_F(GameKeys, F3SwitchesTheViewAndRedrawsTheWorms) {
  Start();
  DrawFieldScreen();
  EXPECT_EQ(GetPixel(268, 38), 1);  // cell (20, 5) of the side view

  HandleGameKey(F3);
  EXPECT_TRUE(Game.TopView);
  EXPECT_EQ(GetPixel(148, 37), 1);  // the same cell from above
  EXPECT_EQ(GetPixel(154, 37), 1);  // and its neighbour (21, 5)
  EXPECT_EQ(GetPixel(30, 50), 15);  // the top view's layer frame
  EXPECT_EQ(GetPixel(600, 11), 0);  // the side view's outline is gone

  HandleGameKey('=');  // F3's byte
  EXPECT_FALSE(Game.TopView);
  EXPECT_EQ(GetPixel(268, 38), 1);
  EXPECT_EQ(GetPixel(600, 11), 15);
}

TEST_F(GameKeys, F2RedrawsTheFieldAfterTheKeyEditor) {
  Start("key Esc\n");  // closes the key editor
  DrawFieldScreen();
  const ScreenBuffer picture = ScreenPixels();
  PutPixel(700, 400, 99);
  HandleGameKey('<');  // F2's byte
  EXPECT_TRUE(ScreenPixels() == picture);
}

TEST_F(GameKeys, EscAsksToQuitOtherKeysDoNot) {
  Start();
  for (const std::uint8_t key : {std::uint8_t{0}, std::uint8_t{'a'}, Key::Enter, Key::Space, std::uint8_t{72}}) HandleGameKey(key);
  EXPECT_FALSE(Game.QuitRequested);
  HandleGameKey(Key::Esc);
  EXPECT_TRUE(Game.QuitRequested);
}

TEST_F(GameKeys, EachCheatCodeHasItsEffect) {
  for (int n : {1, 2, 4, 5}) {
    SCOPED_TRACE(n);
    Start();
    Type(Code(n));
    EXPECT_TRUE(Game.CheatUsed);
    EXPECT_EQ(Game.NoLifeLoss, n == 1);
    EXPECT_EQ(Game.LevelCleared, n == 2);
    EXPECT_EQ(Game.LevelNumber, n == 2 ? 4 : 3);
    EXPECT_EQ(Game.DeathsCancelled, n == 4);
    EXPECT_EQ(Game.NoGrowth, n == 5);
    EXPECT_EQ(Game.Lives[1], 5) << "no lives added";
    EXPECT_EQ(Game.CheatProgress[n], 1);
    EXPECT_FALSE(Game.CheatStarted[n]);
  }
}

TEST_F(GameKeys, CodesMustBeTypedInARow) {
  for (int n = 1; n <= CheatCodeCount; ++n) {
    Start();
    const std::string code = Code(n);
    ASSERT_NE(code[2], code[0]);  // so the first letter typed again breaks the run
    std::string upper = code;
    for (auto& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    struct Case {
      const char* what;
      std::string typed;
      bool completes;
    };
    const Case cases[] = {
        {"broken by another letter", code.substr(0, 3) + "X" + code.substr(3), false},
        {"broken by the 0 of a function key", code.substr(0, 3) + std::string(1, '\0') + code.substr(3), false},
        {"in capitals", upper, false},
        {"the first letter interrupting counts at once", code.substr(0, 2) + code.substr(0, 1) + code.substr(1), true},
        {"typed again after a break", code.substr(0, 4) + "X" + code, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "code " << n << ": " << c.what);
      Start();
      Type(c.typed);
      EXPECT_EQ(Game.CheatUsed, c.completes);
    }
  }
}

TEST_F(GameKeys, RestartCodeBringsEveryoneBackWithinTheStep) {
  dir.Write("taso3a.dat", LevelFile({{12, 5, 0, 100}}, {{{10, 5, 0, 1, 0}, {10, 10, 0, 1, 0}, {10, 14, 0, 1, 0}}}));
  // The code, then player 1's up key in the same pause: the restart empties the keyboard.
  FreshGame();
  InitSettings();
  const std::string code = Code(3);
  Start("wait 150\ntext " + code + "8\nwait 5000\n");
  Game.PlayerCount = 2;
  Game.SiegeMode = true;  // the restart places food in a siege game too
  ResetAttempt();
  FindAndLoadLevel();
  RunStep();  // a first step, worm 1 to column 11
  Game.PlayerOut = PerPlayer<std::int16_t>{};
  Game.PlayerOut[2] = 1;
  Game.Lives[1] = 3;
  Game.Lives[2] = 0;
  Game.Lives[3] = 2;
  Game.Field[40][8][0] = 77;

  RunStep();
  EXPECT_TRUE(Game.CheatUsed);
  EXPECT_EQ(Game.PlayerOut[1], 0);
  EXPECT_EQ(Game.PlayerOut[2], 0);
  EXPECT_EQ(Game.PlayerOut[3], 0);
  EXPECT_EQ(Game.Lives[1], 4);
  EXPECT_EQ(Game.Lives[2], 1);
  EXPECT_EQ(Game.Lives[3], 3);
  EXPECT_EQ(Game.Field[40][8][0], 0) << "the level was loaded afresh";
  EXPECT_EQ(Game.Field[12][5][0], 100);
  // The worms stepped once from their start cells, the up key was dropped.
  EXPECT_EQ(Game.HeadIndex, 4);
  EXPECT_EQ(Game.Column[1][4], 11);
  EXPECT_EQ(Game.DirY[1], 0);
  int food = 0;
  for (int c = 1; c <= FieldColumns; ++c)
    for (int r = 1; r <= FieldRows; ++r)
      for (int z = 0; z < FieldLayers; ++z) food += Game.Field[c][r][static_cast<std::size_t>(z)] == FoodCell;
  EXPECT_EQ(food, 1);
}

}  // namespace
