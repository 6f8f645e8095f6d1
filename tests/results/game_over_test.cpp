// The result box of a siege game.
#include <gtest/gtest.h>

#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "platform/machine/timer.h"
#include "playfield/bevel_box.h"
#include "results/game_over.h"
#include "support/test_support.h"

namespace {

// Each test sets the players' survival counters in the global Game and checks the outcome. The
// first asks GameResultMessage directly for text and position. The others run ShowGameResult on a
// scripted keyboard and judge it by the clock, the next key left to read and the pixels. FreshGame
// must come before the Game fields are set and the box is shown.
TEST(GameResult, MessageByPlayersAndCounters) {
  struct Case {
    int players, t1, t2, t3;
    const char* text;
    int x;
  };
  // The highest counter wins, and a shared highest gives a draw. With 12, 12, 11 players 1 and 2
  // share first place. One player gets the same text whatever the counter, and 90000 and 40000
  // need more than 16 signed bits.
  const Case cases[] = {
      {1, 0, 0, 0, "PELI LOPPUI", 300},
      {1, 90000, 0, 0, "PELI LOPPUI", 300},
      {2, 11, 10, 0, "PELAAJA 1 VOITTI", 330},
      {2, 10, 11, 0, "PELAAJA 2 VOITTI", 330},
      {2, 10, 10, 0, "TASAPELI", 340},
      {3, 12, 11, 11, "PELAAJA 1 VOITTI", 330},
      {3, 11, 12, 10, "PELAAJA 2 VOITTI", 330},
      {3, 10, 11, 40000, "PELAAJA 3 VOITTI", 330},
      {3, 12, 12, 11, "PELAAJAT 1 JA 2 JAKAVAT 1.SIJAN", 280},
      {3, 5, 12, 12, "PELAAJAT 2 JA 3 JAKAVAT 1.SIJAN", 280},
      {3, 12, 3, 12, "PELAAJAT 1 JA 3 JAKAVAT 1.SIJAN", 280},
      {3, 7, 7, 7, "TASAPELI KAIKKIEN PELAAJIEN KESKEN", 265},
  };
  for (const auto& c : cases) {
    Game = GameState{};
    Game.PlayerCount = static_cast<std::int16_t>(c.players);
    Game.SurvivalTicks[1] = c.t1;
    Game.SurvivalTicks[2] = c.t2;
    Game.SurvivalTicks[3] = c.t3;
    const PlacedText m = GameResultMessage();
    EXPECT_EQ(m.text, c.text) << c.players << ": " << c.t1 << " " << c.t2 << " " << c.t3;
    EXPECT_EQ(m.x, c.x) << c.text;
    EXPECT_EQ(m.y, 270) << c.text;
  }
}

TEST(GameResult, BoxThenPauseThenOneKey) {
  // A key in the pause is thrown away; the first one after it closes the box,
  // and an arrow's scan code stays for the next screen.
  FreshGame("wait 500\nkey a\nwait 2000\nkey Up");
  Game.SiegeMode = true;
  Game.PlayerCount = 2;
  Game.SurvivalTicks[1] = 40;
  Game.SurvivalTicks[2] = 40;
  ShowGameResult();
  // The key at 500 ms must not close the box, so the clock has to reach the arrow at 500 + 2000.
  EXPECT_GE(ClockMilliseconds(), 2500u);
  EXPECT_EQ(ReadKey(), Key::Up) << "the scan code of the arrow is left";

  // Copied before ClearDevice, because the expected box is drawn on the same screen.
  const ScreenBuffer shown = ScreenPixels();
  ClearDevice();
  DrawBevelBox(250, 240, 550, 310);
  SetColor(0);
  OutTextXY(340, 270, "TASAPELI");
  EXPECT_TRUE(shown == ScreenPixels());
}

TEST(GameResult, NothingForEscOrANormalGame) {
  struct Case {
    bool siege, quit;
  };
  // Siege without a quit is the one combination that shows the box, so it is absent here.
  for (const Case c : {Case{true, true}, Case{false, false}, Case{false, true}}) {
    FreshGame("key x");
    Game.SiegeMode = c.siege;
    Game.QuitRequested = c.quit;
    Game.PlayerCount = 1;
    ShowGameResult();
    EXPECT_EQ(ClockMilliseconds(), 0u) << "no pause";
    EXPECT_EQ(ReadKey(), 'x') << "no key taken";
    for (const auto pixel : ScreenPixels()) ASSERT_EQ(pixel, 0) << "nothing drawn";
  }
}

}  // namespace
