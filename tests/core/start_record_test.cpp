// A start record whose steps are both 0: the worm follows the step rules like
// any other and moves by its steps, here onto its own cell.
#include <gtest/gtest.h>

#include "core/game_flow.h"
#include "core/game_state.h"
#include "core/steering.h"
#include "core/tick.h"
#include "menus/settings.h"
#include "play_fixture.h"
#include "playfield/level_files.h"
#include "support/game_files.h"

namespace {

class StandingStart : public ::testing::Test {
 protected:
  void SetUp() override {
    SmallGame(1);
    DefaultKeyBindings();
    dir_.Write("taso1a.dat", LevelFile({}, {{{10, 5, 0, 0, 0}, {20, 5, 0, 1, 0}, {30, 5, 0, 1, 0}}}));
    Game.LevelSet = 1;
    Game.LevelNumber = 1;
    ResetAttempt();
    FindAndLoadLevel();
    ASSERT_FALSE(Game.LevelsMissing);
  }
  TempGameDir dir_;
};

TEST_F(StandingStart, TheWormRunsIntoItsOwnCellAtItsSecondStep) {
  EXPECT_EQ(Game.DirX[1], 0);
  EXPECT_EQ(Game.DirY[1], 0);
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(HeadOf(1), (PlayCell{10, 5, 0}));
  EXPECT_EQ(FieldAt({10, 5, 0}), 1);
  AdvanceWorms();
  EXPECT_TRUE(Game.SomeoneDied);
  EXPECT_EQ(Game.PlayerDied[1], 1);
}

TEST_F(StandingStart, SteeredInTimeItGoesAnyWay) {
  // With no step yet no direction is straight back: every turn is taken.
  struct Case {
    int slot;
    PlayCell third;
  };
  for (const Case& c : {Case{KeyLeft, {7, 5, 0}}, Case{KeyRight, {13, 5, 0}}, Case{KeyUp, {10, 2, 0}},
                        Case{KeyDown, {10, 8, 0}}}) {
    SCOPED_TRACE(c.slot);
    SetUp();
    AdvanceWorms();
    Steer(Game.KeyBindings[static_cast<std::size_t>(c.slot)][1], 1);
    for (int step = 0; step < 3; ++step) AdvanceWorms();
    EXPECT_FALSE(Game.SomeoneDied);
    EXPECT_EQ(HeadOf(1), c.third);
  }
}

}  // namespace
