/*
 * Steps a small hand-laid game with AdvanceWorms and checks what is left behind: the shared ring
 * index, the cells of Field, deaths, scores and growth. SmallGame has to come first, then worms
 * are laid with PutWorm and walls or food written into the field, since the helpers share the one
 * global Game. Edges and collisions are tables of StepCase run by RunStepCase; most eating tests
 * start from WormBeforeFood. The last group calls PlaceFood, mostly on fields that WallUp has
 * filled.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/game_state.h"
#include "core/tick.h"
#include "platform/machine/graphics.h"
#include "platform/machine/timer.h"
#include "play_fixture.h"
#include "support/test_support.h"

namespace {

constexpr std::uint8_t Wall = 40;

struct WormCase {
  std::vector<PlayCell> body;  // tail to head
  int dirX = 0, dirY = 0;
};

struct FieldCheck {
  PlayCell cell;
  int value;
};

// One step from a small hand-laid field.
struct StepCase {
  std::string name;
  bool wrap;
  std::vector<WormCase> worms;           // players 1, 2, ...
  std::vector<FieldCheck> walls;         // written before the step
  std::array<int, 3> died;               // PlayerDied 1..3 after the step
  std::vector<PlayCell> heads;           // ring entry h of each worm after the step
  std::vector<FieldCheck> after;         // Field after the step
};

// Walls are written after the worms are laid, so a wall listed on a worm's cell would replace it.
// Players missing from the case are still checked: their entries in died are 0, so a stray death
// fails the case.
void RunStepCase(const StepCase& tc) {
  SCOPED_TRACE(tc.name);
  SmallGame(static_cast<int>(tc.worms.size()), tc.wrap);
  for (std::size_t k = 0; k < tc.worms.size(); ++k)
    PutWorm(static_cast<int>(k) + 1, tc.worms[k].body, tc.worms[k].dirX, tc.worms[k].dirY);
  for (const auto& wall : tc.walls) FieldAt(wall.cell) = static_cast<std::uint8_t>(wall.value);

  AdvanceWorms();

  // The ring index is shared by the worms and moves once per step, to 4 here, whether or not
  // somebody dies.
  EXPECT_EQ(Game.HeadIndex, 4);
  const bool anyDied = tc.died[0] + tc.died[1] + tc.died[2] > 0;
  EXPECT_EQ(Game.SomeoneDied, anyDied);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(Game.PlayerDied[p], tc.died[static_cast<std::size_t>(p - 1)]) << "player " << p;
  for (std::size_t k = 0; k < tc.heads.size(); ++k) EXPECT_EQ(HeadOf(static_cast<int>(k) + 1), tc.heads[k]) << "worm " << k + 1;
  for (const auto& check : tc.after) EXPECT_EQ(FieldAt(check.cell), check.value) << "cell " << check.cell;
}

// Columns run 1 to 69 and rows 1 to 16. With wrap on, a head leaving column 69 lands in column 1,
// which takes the worm's number, and the old tail at column 67 drops to 0. With it off the player
// dies and the tail cell still holds 1. The last case turns wrap off away from the edge, where the
// step must stay an ordinary one.
TEST(AdvanceWorms, EdgesWrapOrKill) {
  const std::vector<StepCase> cases{
      {"right edge wraps to column 1", true, {{{{67, 5, 2}, {68, 5, 2}, {69, 5, 2}}, 1, 0}}, {}, {0, 0, 0},
       {{1, 5, 2}}, {{{1, 5, 2}, 1}, {{67, 5, 2}, 0}, {{69, 5, 2}, 1}}},
      {"left edge wraps to column 69", true, {{{{3, 7, 0}, {2, 7, 0}, {1, 7, 0}}, -1, 0}}, {}, {0, 0, 0},
       {{69, 7, 0}}, {{{69, 7, 0}, 1}, {{3, 7, 0}, 0}}},
      {"top edge wraps to row 16", true, {{{{9, 3, 4}, {9, 2, 4}, {9, 1, 4}}, 0, -1}}, {}, {0, 0, 0},
       {{9, 16, 4}}, {{{9, 16, 4}, 1}, {{9, 3, 4}, 0}}},
      {"bottom edge wraps to row 1", true, {{{{9, 14, 1}, {9, 15, 1}, {9, 16, 1}}, 0, 1}}, {}, {0, 0, 0},
       {{9, 1, 1}}, {{{9, 1, 1}, 1}, {{9, 14, 1}, 0}}},
      // Without wrapping the head is put back on the edge cell; nothing is marked or released.
      {"right edge kills", false, {{{{67, 5, 2}, {68, 5, 2}, {69, 5, 2}}, 1, 0}}, {}, {1, 0, 0},
       {{69, 5, 2}}, {{{1, 5, 2}, 0}, {{67, 5, 2}, 1}}},
      {"left edge kills", false, {{{{3, 7, 0}, {2, 7, 0}, {1, 7, 0}}, -1, 0}}, {}, {1, 0, 0},
       {{1, 7, 0}}, {{{69, 7, 0}, 0}, {{3, 7, 0}, 1}}},
      {"top edge kills", false, {{{{9, 3, 4}, {9, 2, 4}, {9, 1, 4}}, 0, -1}}, {}, {1, 0, 0},
       {{9, 1, 4}}, {{{9, 16, 4}, 0}, {{9, 3, 4}, 1}}},
      {"bottom edge kills", false, {{{{9, 14, 1}, {9, 15, 1}, {9, 16, 1}}, 0, 1}}, {}, {1, 0, 0},
       {{9, 16, 1}}, {{{9, 1, 1}, 0}, {{9, 14, 1}, 1}}},
      {"inside the field the edge rule does nothing", false, {{{{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0}}, {},
       {0, 0, 0}, {{6, 5, 0}}, {{{6, 5, 0}, 1}, {{3, 5, 0}, 0}}},
  };
  for (const auto& tc : cases) RunStepCase(tc);
}

// Worms move in player order and release their tails only as they move, so the outcome of entering
// a tail cell depends on who goes first. The worm of four meets the same rule alone: its head goes
// from (5, 6) up to (5, 5), its own tail, which is not released yet, and it dies.
TEST(AdvanceWorms, CollisionsWithWallsBodiesAndHeads) {
  const std::vector<StepCase> cases{
      {"a wall kills and stays", true, {{{{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0}}, {{{11, 5, 0}, Wall}},
       {1, 0, 0}, {{11, 5, 0}}, {{{11, 5, 0}, Wall}, {{8, 5, 0}, 1}}},
      {"a wall on another layer is no obstacle", true, {{{{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0}},
       {{{11, 5, 1}, Wall}}, {0, 0, 0}, {{11, 5, 0}}, {{{11, 5, 0}, 1}}},
      {"two heads entering one cell both die", true,
       {{{{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0}, {{{14, 5, 0}, {13, 5, 0}, {12, 5, 0}}, -1, 0}}, {},
       {1, 1, 0}, {{11, 5, 0}, {11, 5, 0}}, {}},
      // Worm 2 moves after worm 1: its tail cell is still held when worm 1 arrives.
      {"worm 1 entering worm 2's leaving tail dies", true,
       {{{{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0}, {{{11, 5, 0}, {11, 6, 0}, {11, 7, 0}}, 0, 1}}, {},
       {1, 0, 0}, {{11, 5, 0}, {11, 8, 0}},
       // After the death worm 2 gets its ring entry but marks and releases nothing.
       {{{11, 5, 0}, 2}, {{11, 8, 0}, 0}, {{8, 5, 0}, 1}}},
      {"worm 2 entering worm 1's leaving tail lives", true,
       {{{{11, 5, 0}, {11, 6, 0}, {11, 7, 0}}, 0, 1}, {{{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0}}, {},
       {0, 0, 0}, {{11, 8, 0}, {11, 5, 0}},
       {{{11, 5, 0}, 2}, {{11, 8, 0}, 1}, {{11, 7, 0}, 1}, {{8, 5, 0}, 0}}},
      {"a worm of four circling a 2 x 2 square meets its tail", true,
       {{{{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 6, 0}}, 0, -1}}, {}, {1, 0, 0}, {{5, 5, 0}},
       {{{5, 5, 0}, 1}, {{6, 6, 0}, 1}}},
  };
  for (const auto& tc : cases) RunStepCase(tc);
}

// Worm 1 runs into a wall at (11, 5, 0). Another worm's ring entry h holds
// that cell from long ago (701 steps back, or a start cell): that worm did not
// arrive there in this step and must not die with it.
TEST(AdvanceWorms, HeadOnOnlyWithAWormThatArrivedInThisStep) {
  struct Case {
    const char* name;
    int players;
    int stale;       // the worm whose entry h holds the wall cell
    bool staleOut;   // that worm's player is out
  };
  const Case cases[] = {
      {"a worm that moves after the dead one", 2, 2, false},
      {"a player who is out", 2, 2, true},
      {"a seat not in play, holding its start cell", 1, 3, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    SmallGame(tc.players);
    PutWorm(1, {{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0);
    FieldAt({11, 5, 0}) = Wall;
    if (tc.players > 1) PutWorm(2, {{3, 9, 0}, {4, 9, 0}, {5, 9, 0}}, 1, 0);
    Game.PlayerOut[tc.stale] = tc.staleOut ? 1 : 0;
    // HeadIndex still names the last step's entry; the step writes at the next one. Planting the
    // wall cell there makes the entry equal to worm 1's new head, so a head-on check that compared
    // entries alone would kill the wrong player.
    const int h = Game.HeadIndex + 1;
    Game.Column[tc.stale][static_cast<std::size_t>(h)] = 11;
    Game.Row[tc.stale][static_cast<std::size_t>(h)] = 5;
    Game.Layer[tc.stale][static_cast<std::size_t>(h)] = 0;

    AdvanceWorms();

    EXPECT_TRUE(Game.SomeoneDied);
    EXPECT_EQ(Game.PlayerDied[1], 1);
    EXPECT_EQ(Game.PlayerDied[2], 0);
    EXPECT_EQ(Game.PlayerDied[3], 0);
  }
}

// The ring has entries 0 to 700. The head goes from entry 700 to 0 and the tail index ends at 698,
// the entry of the released cell (3, 5, 0), which leaves 699, 700 and 0 as the three cells held.
TEST(AdvanceWorms, RingWrapsFrom700To0) {
  SmallGame(1, true, 700);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  AdvanceWorms();
  EXPECT_EQ(Game.HeadIndex, 0);
  EXPECT_EQ(Game.TailIndex[1], 698);
  EXPECT_EQ(HeadOf(1), (PlayCell{6, 5, 0}));
  EXPECT_EQ(FieldAt({3, 5, 0}), 0);
  EXPECT_EQ(CellsHolding(1), 3);
}

TEST(AdvanceWorms, LayerKeyMovesToTheNewLayerAndAlong) {
  SmallGame(1);
  PutWorm(1, {{3, 5, 2}, {4, 5, 2}, {5, 5, 2}}, 1, 0);
  Game.CurrentLayer[1] = 1;
  AdvanceWorms();
  EXPECT_EQ(HeadOf(1), (PlayCell{6, 5, 1}));
  EXPECT_EQ(FieldAt({6, 5, 1}), 1);
}

// The wall stands right in front of worm 2, so it would die if the step moved it. Its body stays
// on the field: cell (8, 5, 0) keeps the 2.
TEST(AdvanceWorms, OutPlayersNeitherMoveNorDie) {
  SmallGame(2);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  PutWorm(2, {{8, 5, 0}, {9, 5, 0}, {10, 5, 0}}, 1, 0);
  FieldAt({11, 5, 0}) = Wall;
  Game.PlayerOut[2] = 1;
  const PlayCell before = HeadOf(2);
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(Game.SurvivalTicks[1], 1);
  EXPECT_EQ(Game.SurvivalTicks[2], 0);
  EXPECT_EQ(HeadOf(2), (PlayCell{0, 0, 0})) << "entry h of an out worm is not written";
  EXPECT_NE(before, HeadOf(2));
  EXPECT_EQ(FieldAt({8, 5, 0}), 2);
}

// Removes whatever food the game placed, so a test controls what is eaten.
void ClearFood() {
  for (auto& column : Game.Field)
    for (auto& row : column)
      for (auto& cell : row)
        if (cell == FoodCell) cell = EmptyCell;
}

// A worm of three moving right along row 5 of layer 0, food right ahead.
void WormBeforeFood() {
  SmallGame(1);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  FieldAt({6, 5, 0}) = FoodCell;
}

// WormLength is the length to reach, not the cells held: it is 3 + 20 = 23 at once, while the worm
// covers 4 cells after this step. The tail cell stays because growth begins in the step of eating
// itself.
TEST(Eating, ScoresPlacesTheNextFoodAndHoldsTheTail) {
  WormBeforeFood();
  Game.Score[1] = 500;
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(Game.Score[1], 1500);
  EXPECT_EQ(Game.FoodNumber, 2);
  EXPECT_EQ(CellsHolding(FoodCell), 1) << "the next food is on the field";
  EXPECT_EQ(FieldAt({6, 5, 0}), 1);
  EXPECT_EQ(FieldAt({3, 5, 0}), 1) << "no tail released in the step of eating";
  EXPECT_EQ(Game.WormLength[1], 23);
  EXPECT_EQ(Game.PendingGrowth[1], 20);
  EXPECT_FALSE(Game.LevelCleared);
}

// A score near the top of 32 bits (a loaded save may hold one) stops at the
// largest value; the sanitizer build catches an overflow.
TEST(Eating, ScoreStopsAtTheLargest32BitValue) {
  constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();
  // Food adds 1000. From Highest - 1000 the sum fits exactly; from Highest - 999 it is one too
  // large and is held at Highest. A negative score is added to as usual: -5000 gives -4000.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {Highest - 1000, Highest}, {Highest - 999, Highest}, {Highest - 1, Highest}, {Highest, Highest}, {-5000, -4000}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    WormBeforeFood();
    Game.Score[1] = before;
    AdvanceWorms();
    EXPECT_EQ(Game.Score[1], after);
  }
}

TEST(Eating, GrowthTwentyGivesTwentyThreeCellsAfterTwentySteps) {
  WormBeforeFood();
  // The food eaten in step 1 brings a new one, which could lie ahead on row 5 and add more growth;
  // clearing after each step keeps it to one meal. The cells then go from 4 after step 1 to 23
  // after step 20.
  for (int step = 1; step <= 20; ++step) {
    AdvanceWorms();
    ClearFood();
    ASSERT_EQ(CellsHolding(1), 3 + step) << "step " << step;
  }
  for (int step = 21; step <= 60; ++step) {
    AdvanceWorms();
    ASSERT_FALSE(Game.SomeoneDied);
    ASSERT_EQ(CellsHolding(1), 23) << "step " << step;
  }
}

TEST(Eating, NoTailIsReleasedWithEndlessGrowthOrInASiege) {
  struct Case {
    const char* name;
    bool endless, siege;
  };
  for (const Case tc : {Case{"endless growth", true, false}, Case{"siege", false, true}}) {
    SCOPED_TRACE(tc.name);
    SmallGame(1);
    PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
    Game.EndlessGrowth = tc.endless;
    Game.SiegeMode = tc.siege;
    for (int step = 1; step <= 30; ++step) {
      AdvanceWorms();
      ASSERT_EQ(CellsHolding(1), 3 + step) << "step " << step;
    }
    EXPECT_EQ(Game.SurvivalTicks[1], 30);
  }
}

TEST(Eating, SiegeWormsPassFoodUneaten) {
  WormBeforeFood();
  Game.SiegeMode = true;
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(Game.Score[1], 0);
  EXPECT_EQ(Game.FoodNumber, 1);
  EXPECT_EQ(Game.WormLength[1], 3);
  EXPECT_EQ(FieldAt({6, 5, 0}), 1);
}

TEST(Eating, NoGrowthScoresButKeepsTheLength) {
  WormBeforeFood();
  Game.NoGrowth = true;
  AdvanceWorms();
  ClearFood();
  EXPECT_EQ(Game.Score[1], 1000);
  EXPECT_EQ(Game.WormLength[1], 3);
  EXPECT_EQ(Game.PendingGrowth[1], 0);
  EXPECT_EQ(FieldAt({3, 5, 0}), 0) << "nothing held back: the tail moves on";
  EXPECT_EQ(CellsHolding(1), 3);
}

// Worm 1 dies first, yet worm 2's food, the ninth, still counts: the level goes from 4 to 5 and
// both players in play gain a life, 2 to 3 for the dead one and 0 to 1 for the eater. The death
// takes no life off within the step.
TEST(Eating, NinthFoodClearsTheLevelEvenWhenAnotherWormDies) {
  SmallGame(2);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  FieldAt({6, 5, 0}) = Wall;
  PutWorm(2, {{3, 9, 0}, {4, 9, 0}, {5, 9, 0}}, 1, 0);
  FieldAt({6, 9, 0}) = FoodCell;
  Game.FoodNumber = 9;
  Game.LevelNumber = 4;
  Game.Lives[1] = 2;
  Game.Lives[2] = 0;
  Game.Lives[3] = 0;  // player 3 is out

  AdvanceWorms();

  EXPECT_TRUE(Game.SomeoneDied);
  EXPECT_EQ(Game.PlayerDied[1], 1);
  EXPECT_EQ(Game.PlayerDied[2], 0);
  EXPECT_TRUE(Game.LevelCleared);
  EXPECT_EQ(Game.LevelNumber, 5);
  EXPECT_EQ(Game.FoodNumber, 10);
  EXPECT_EQ(Game.Score[2], 1000);
  EXPECT_EQ(Game.Lives[1], 3);
  EXPECT_EQ(Game.Lives[2], 1);
  EXPECT_EQ(Game.Lives[3], 0);
  EXPECT_EQ(CellsHolding(FoodCell), 1) << "the tenth food lies on the field";
}

// The level clears when food number 9 is eaten, not when the number reaches 9: eating the eighth
// leaves it at 9 with the level going on.
TEST(Eating, EarlierFoodsDoNotClearTheLevel) {
  WormBeforeFood();
  Game.FoodNumber = 8;
  AdvanceWorms();
  EXPECT_EQ(Game.FoodNumber, 9);
  EXPECT_FALSE(Game.LevelCleared);
  EXPECT_EQ(Game.LevelNumber, 1);
  EXPECT_EQ(Game.Lives[1], 5);
}

// The head goes onto the wall at column 6 in the first step. After the third the body covers
// columns 6 to 8 and the cell is the tail; the fourth releases it like any other, leaving it
// empty.
TEST(DeathsCancelled, WormRunsThroughAWallWhichGoesWithTheTail) {
  SmallGame(1, false);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  Game.DeathsCancelled = true;
  FieldAt({6, 5, 0}) = Wall;
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(Game.PlayerDied[1], 0);
  EXPECT_EQ(FieldAt({6, 5, 0}), 1) << "the cell takes the worm's number";
  AdvanceWorms();
  AdvanceWorms();
  EXPECT_EQ(FieldAt({6, 5, 0}), 1);
  AdvanceWorms();
  EXPECT_EQ(FieldAt({6, 5, 0}), 0) << "released with the tail, the wall is gone";
  EXPECT_EQ(HeadOf(1), (PlayCell{9, 5, 0}));
}

// The head is put back on column 69 as in a real edge death, but the step then carries on: the
// tail at 67 is released, and two entries of the ring now name the same cell.
TEST(DeathsCancelled, EdgeDeathIsCancelledOnTheEdgeCell) {
  SmallGame(1, false);
  PutWorm(1, {{67, 5, 0}, {68, 5, 0}, {69, 5, 0}}, 1, 0);
  Game.DeathsCancelled = true;
  AdvanceWorms();
  EXPECT_FALSE(Game.SomeoneDied);
  EXPECT_EQ(HeadOf(1), (PlayCell{69, 5, 0}));
  EXPECT_EQ(FieldAt({67, 5, 0}), 0);
}

TEST(SurvivalTicks, CountsPast32767WithoutWrapping) {
  SmallGame(1);
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  Game.SiegeMode = true;
  Game.SurvivalTicks[1] = 32767;
  AdvanceWorms();
  EXPECT_EQ(Game.SurvivalTicks[1], 32768);
}

// Every cell of the layers in play a wall, except the listed ones.
void WallUp(int layersInPlay, const std::vector<PlayCell>& open) {
  Game.LayerCount = static_cast<std::int16_t>(layersInPlay);
  for (int c = 1; c <= FieldColumns; ++c)
    for (int r = 1; r <= FieldRows; ++r)
      for (int z = 0; z < layersInPlay; ++z) FieldAt({c, r, z}) = Wall;
  for (const auto& cell : open) FieldAt(cell) = EmptyCell;
}

int CountPixels(int colour) {
  int n = 0;
  for (auto pixel : ScreenPixels()) n += pixel == colour;
  return n;
}

TEST(PlaceFood, FindsTheOneEmptyCellInPlay) {
  for (bool topView : {true, false}) {
    SCOPED_TRACE(topView ? "top view" : "side view");
    SmallGame(1);
    Game.TopView = topView;
    WallUp(2, {{37, 9, 1}});  // layers 2..4 are empty but not in play
    PlaceFood(3);
    EXPECT_EQ(FieldAt({37, 9, 1}), FoodCell);
    EXPECT_EQ(CellsHolding(FoodCell), 1);
    EXPECT_EQ(CountPixels(15), 10) << "the digit 3 is drawn";
    // The digit lies on the lines of row 9 of layer 1.
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (GetPixel(x, y) == 15) {
          ASSERT_TRUE(y >= 110 + 6 * 9 + 5 && y <= 110 + 6 * 9 + 11) << x << "," << y;
        }
  }
}

TEST(PlaceFood, AFullFieldPlacesNothing) {
  SmallGame(1);
  WallUp(3, {});
  PlaceFood(4);
  EXPECT_EQ(CellsHolding(FoodCell), 0);
  EXPECT_EQ(CountPixels(15), 0);
  for (int z = 3; z < FieldLayers; ++z) EXPECT_EQ(FieldAt({1, 1, z}), EmptyCell);
}

TEST(PlaceFood, FullFieldDoesNotStopTheStep) {
  // The worm eats the only free cell's food; the next one finds no room.
  SmallGame(1);
  // Walls go down before the worm, since the fill would overwrite its cells. After the meal the
  // head holds column 6 and the tail at 3 is kept for growth, so the second food finds no cell.
  WallUp(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}, {6, 5, 0}});
  PutWorm(1, {{3, 5, 0}, {4, 5, 0}, {5, 5, 0}}, 1, 0);
  FieldAt({6, 5, 0}) = FoodCell;
  AdvanceWorms();
  EXPECT_EQ(Game.FoodNumber, 2);
  EXPECT_EQ(CellsHolding(FoodCell), 0);
  EXPECT_EQ(FieldAt({6, 5, 0}), 1);
}

TEST(PlaceFood, TheSameClockGivesTheSameCellDrawnColumnRowLayer) {
  // SmallGame and the same Delay bring both runs to the same clock reading, and with no walls on
  // the field the first cell drawn is taken. The scan then finds it; a field without food gives a
  // default cell.
  auto placeAt = [](unsigned ms) {
    SmallGame(1);
    Game.LayerCount = 3;
    Delay(ms);
    PlaceFood(1);
    for (int c = 1; c <= FieldColumns; ++c)
      for (int r = 1; r <= FieldRows; ++r)
        for (int z = 0; z < FieldLayers; ++z)
          if (FieldAt({c, r, z}) == FoodCell) return PlayCell{c, r, z};
    return PlayCell{};
  };
  const PlayCell first = placeAt(1234);
  EXPECT_EQ(placeAt(1234), first);
  EXPECT_LT(first.layer, 3);

  // The generator seeded from that clock, drawn in the order column, row, layer.
  SmallGame(1);
  Delay(1234);
  // Random advances the generator with each call, so the order of the three calls decides the
  // cell. Columns and rows get + 1 because they count from 1; the bound 3 is the LayerCount set in
  // placeAt.
  Randomize();
  const int column = Random(FieldColumns) + 1;
  const int row = Random(FieldRows) + 1;
  const int layer = Random(3);
  EXPECT_EQ(first, (PlayCell{column, row, layer}));
}

}  // namespace
