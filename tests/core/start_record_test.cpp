// The start of an attempt: a start record whose steps are both 0 (the worm
// follows the step rules like any other and moves by its steps, here onto
// its own cell), and the start cell, which is in the worm's ring but never
// marked as the worm's, so that what lies there later is not the worm's to
// release.
#include <gtest/gtest.h>

#include "core/attempt.h"
#include "core/game_state.h"
#include "core/live_drawing.h"
#include "core/steering.h"
#include "core/tick.h"
#include "core/worm_ring.h"
#include "menus/settings.h"
#include "play_fixture.h"
#include "platform/machine/graphics.h"
#include "playfield/field_screen.h"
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

// Worm 1 starts at (10, 5, 2) moving right, in a fresh attempt.
void FreshStart(int players) {
  SmallGame(players);
  SetStartCell(1, {10, 5, 2});
  Game.CurrentLayer[1] = 2;
  Game.DirX[1] = 1;
}

void Step() {
  AdvanceWorms();
  EraseTails();
  DrawHeads();
}

// The picture kept up step by step is the one a full redraw gives.
void ExpectPictureAsRedrawn() {
  const ScreenBuffer kept = ScreenPixels();
  DrawFieldScreen();
  int differing = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) differing += kept[i] != ScreenPixels()[i];
  EXPECT_EQ(differing, 0);
}

TEST(StartCell, WhatLiesOnItIsNotReleased) {
  // A wall of the level, or the first food put there at the attempt's start.
  for (const std::uint8_t value : {std::uint8_t{9}, FoodCell}) {
    SCOPED_TRACE(int{value});
    FreshStart(1);
    FieldAt({10, 5, 2}) = value;
    DrawFieldScreen();
    for (int step = 1; step <= 4; ++step) Step();
    EXPECT_FALSE(Game.SomeoneDied);
    EXPECT_EQ(FieldAt({10, 5, 2}), value);
    EXPECT_EQ(CellsHolding(1), 3);
    ExpectPictureAsRedrawn();
  }
}

TEST(StartCell, AnotherWormOnItKeepsItsCell) {
  // Worm 2 comes down through worm 1's start cell in the first step, before
  // worm 1 would release it in its third.
  FreshStart(2);
  SetStartCell(2, {10, 4, 2});
  Game.CurrentLayer[2] = 2;
  Game.DirY[2] = 1;
  DrawFieldScreen();
  for (int step = 1; step <= 3; ++step) Step();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(FieldAt({10, 5, 2}), 2) << "no hole in worm 2";
  ExpectPictureAsRedrawn();
  // Worm 2 releases it in its own time.
  Step();
  EXPECT_EQ(FieldAt({10, 5, 2}), 0);
  ExpectPictureAsRedrawn();
}

}  // namespace
