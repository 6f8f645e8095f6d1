/*
 * Checks how key presses become turns and layer changes. Most tests start from OnePlayer, then
 * either call Steer directly with one key or go the whole way: QueueKey appends to the player's
 * queue in Game and ApplyQueuedKey takes the front key off and steers by it. Directions are steps
 * in column and row, so up is DirY -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/steering.h"
#include "play_fixture.h"

namespace {

// Player 1 with the arrow keys' scan codes for turning and q / a for layers.
constexpr std::uint8_t Left = 75, Right = 77, Up = 72, Down = 80, LayerUp = 'q', LayerDown = 'a';

// SmallGame comes first because it resets the game. The queue is then emptied by filling it with
// QueueEnd from slot 1 on; slot 0 is left out, as the queue's keys start at slot 1.
void OnePlayer(int dirX, int dirY) {
  SmallGame(1);
  for (auto& queue : Game.KeyQueue) std::fill(queue.begin() + 1, queue.end(), QueueEnd);
  const std::array<std::uint8_t, 6> keys{Left, Right, Up, Down, LayerUp, LayerDown};
  for (std::size_t k = 0; k < keys.size(); ++k) Game.KeyBindings[k][1] = keys[k];
  Game.DirX[1] = static_cast<std::int16_t>(dirX);
  Game.DirY[1] = static_cast<std::int16_t>(dirY);
}

// Reads the waiting keys from slot 1 up to the first QueueEnd, so it relies on a marker standing
// behind the last key.
std::string Queue(int player) {
  std::string keys;
  for (std::size_t i = 1; Game.KeyQueue[player][i] != QueueEnd; ++i) keys += static_cast<char>(Game.KeyQueue[player][i]);
  return keys;
}

// Left would be ignored while the worm moves right. It is taken here because Up was applied first,
// which shows that each call uses one key and judges it by the direction left by the one before.
TEST(Steering, QuickTurnsGoOnConsecutiveSteps) {
  OnePlayer(1, 0);
  QueueKey(1, Up);
  QueueKey(1, Left);
  ApplyQueuedKey(1);
  EXPECT_EQ(Game.DirX[1], 0);
  EXPECT_EQ(Game.DirY[1], -1);
  ApplyQueuedKey(1);
  EXPECT_EQ(Game.DirX[1], -1);
  EXPECT_EQ(Game.DirY[1], 0);
  EXPECT_EQ(Queue(1), "");
  ApplyQueuedKey(1);  // an empty queue changes nothing
  EXPECT_EQ(Game.DirX[1], -1);
}

// Slot 4 held the last of the four keys. It must become QueueEnd after the shift, or LayerUp would
// stand in both slot 3 and slot 4 and act twice.
TEST(Steering, RemovingTheFrontKeyMovesTheRestForward) {
  OnePlayer(1, 0);
  for (std::uint8_t key : {Up, Left, Down, LayerUp}) QueueKey(1, key);
  ApplyQueuedKey(1);
  EXPECT_EQ(Queue(1), std::string({char(Left), char(Down), char(LayerUp)}));
  EXPECT_EQ(Game.KeyQueue[1][4], QueueEnd);
}

// A new key is compared with the last waiting one only, so Up, Left, Up all stay. Once Up has been
// taken out there is nothing to compare with, and the same key is accepted again.
TEST(Steering, AHeldKeyIsQueuedOnceWhileItWaits) {
  OnePlayer(1, 0);
  for (int repeat = 0; repeat < 5; ++repeat) QueueKey(1, Up);
  EXPECT_EQ(Queue(1), std::string(1, char(Up)));
  QueueKey(1, Left);
  QueueKey(1, Up);  // differs from the last waiting key
  EXPECT_EQ(Queue(1), std::string({char(Up), char(Left), char(Up)}));

  OnePlayer(1, 0);
  QueueKey(1, Up);
  ApplyQueuedKey(1);
  QueueKey(1, Up);  // pressed again once the queue has emptied
  EXPECT_EQ(Queue(1), std::string(1, char(Up)));
}

// Only the exact opposite of the current direction is refused. A worm with both steps 0 has no
// opposite, so Left gives it (-1, 0).
TEST(Steering, TurnsInThePlaneNeverStraightBack) {
  struct Case {
    const char* name;
    int dirX, dirY;
    std::uint8_t key;
    int wantX, wantY;
  };
  const std::vector<Case> cases{
      {"right, left ignored", 1, 0, Left, 1, 0},   {"left, right ignored", -1, 0, Right, -1, 0},
      {"down, up ignored", 0, 1, Up, 0, 1},        {"up, down ignored", 0, -1, Down, 0, -1},
      {"right, up", 1, 0, Up, 0, -1},              {"up, right", 0, -1, Right, 1, 0},
      {"down, left", 0, 1, Left, -1, 0},           {"left, down", -1, 0, Down, 0, 1},
      {"right, right again", 1, 0, Right, 1, 0},   {"standing still, left", 0, 0, Left, -1, 0},
      {"an unbound key", 1, 0, 'x', 1, 0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    OnePlayer(tc.dirX, tc.dirY);
    Steer(tc.key, 1);
    EXPECT_EQ(Game.DirX[1], tc.wantX);
    EXPECT_EQ(Game.DirY[1], tc.wantY);
    EXPECT_EQ(Game.CurrentLayer[1], 0);
  }
}

// Up lowers the layer number and down raises it. With LayerJump the ends join, so up from 0 of 5
// layers gives 4; without it the worm stays at the end layer. With a single layer both ways lead
// back to 0.
TEST(Steering, LayerKeysWrapOrStop) {
  struct Case {
    int layerCount;
    bool layerJump;
    int layer;
    std::uint8_t key;
    int want;
  };
  const std::vector<Case> cases{
      {5, true, 0, LayerUp, 4},   {5, false, 0, LayerUp, 0},   {5, true, 4, LayerDown, 0},
      {5, false, 4, LayerDown, 4}, {5, true, 2, LayerUp, 1},   {5, false, 2, LayerDown, 3},
      {1, true, 0, LayerUp, 0},   {1, true, 0, LayerDown, 0},  {1, false, 0, LayerUp, 0},
      {1, false, 0, LayerDown, 0}, {3, true, 2, LayerDown, 0}, {3, false, 2, LayerDown, 2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE("layers " + std::to_string(tc.layerCount) + (tc.layerJump ? " jump" : " no jump") + ", from " +
                 std::to_string(tc.layer) + (tc.key == LayerUp ? " up" : " down"));
    OnePlayer(1, 0);
    Game.LayerCount = static_cast<std::int16_t>(tc.layerCount);
    Game.LayerJump = tc.layerJump;
    Game.CurrentLayer[1] = static_cast<std::int16_t>(tc.layer);
    Steer(tc.key, 1);
    EXPECT_EQ(Game.CurrentLayer[1], tc.want);
    EXPECT_EQ(Game.DirX[1], 1) << "a layer change keeps the direction";
  }
}

// The refused turn must not end the search through the bindings: the same key still moves the worm
// from layer 0 to 1.
TEST(Steering, AKeyBoundTwiceGetsBothFunctionsInOrder) {
  OnePlayer(0, -1);
  Game.KeyBindings[KeyDown][1] = 'z';
  Game.KeyBindings[KeyLayerDown][1] = 'z';
  Steer('z', 1);
  EXPECT_EQ(Game.DirY[1], -1) << "down while moving up is still ignored";
  EXPECT_EQ(Game.CurrentLayer[1], 1);
}

// The worm moves up, so a left turn would be allowed; DirX staying 0 therefore shows that the
// blank was not acted on. Up takes the first slot as if nothing had been queued.
TEST(Steering, ASpaceBindingNeverSteers) {
  OnePlayer(0, -1);
  Game.KeyBindings[KeyLeft][1] = ' ';
  QueueKey(1, ' ');
  QueueKey(1, Up);
  EXPECT_EQ(Queue(1), std::string(1, char(Up))) << "the blank is the queue's end";
  ApplyQueuedKey(1);
  EXPECT_EQ(Game.DirX[1], 0);
  EXPECT_EQ(Game.DirY[1], -1);
}

TEST(Steering, CapitalLettersShareTheArrowKeysCodes) {
  OnePlayer(1, 0);
  QueueKey(1, 'H');  // the Up arrow's scan code is 72, the code of 'H'
  ApplyQueuedKey(1);
  EXPECT_EQ(Game.DirY[1], -1);
  EXPECT_EQ(Game.DirX[1], 0);
}

TEST(Steering, QueueHoldsAtMost498KeysAndKeepsItsEndMarkers) {
  OnePlayer(1, 0);
  // Alternate two keys so none is dropped as a repeat; the last one is Up.
  for (int n = 0; n < 599; ++n) QueueKey(1, n % 2 == 0 ? Up : Down);
  const auto& queue = Game.KeyQueue[1];
  // Key n = 0 went to slot 1, so odd slots hold Up and even ones Down. The overflowing keys must
  // leave these earlier ones in their order.
  for (std::size_t i = 1; i <= 498; ++i) ASSERT_EQ(queue[i], i % 2 == 1 ? Up : Down) << "slot " << i;
  EXPECT_EQ(queue[499], Up) << "the latest key sits in slot 499";
  EXPECT_EQ(queue[500], QueueEnd);
  EXPECT_EQ(queue[0], 0) << "slot 0 is never written";

  // One call for each of the slots 1 to 499 empties the full queue, after which a new key must be
  // found at the front again.
  for (int n = 0; n < 499; ++n) ApplyQueuedKey(1);
  EXPECT_EQ(Queue(1), "");
  EXPECT_EQ(queue[499], QueueEnd);
  EXPECT_EQ(queue[500], QueueEnd);
  QueueKey(1, Left);
  EXPECT_EQ(Queue(1), std::string(1, char(Left)));
}

TEST(Steering, QueuesArePerPlayer) {
  SmallGame(2);
  for (auto& queue : Game.KeyQueue) std::fill(queue.begin() + 1, queue.end(), QueueEnd);
  Game.KeyBindings[KeyUp][1] = 'w';
  Game.KeyBindings[KeyUp][2] = 'i';
  // Both worms move right, so Up is a legal turn for either. Only worm 2 may take it, although
  // worm 1's queue is applied first.
  Game.DirX[1] = Game.DirX[2] = 1;
  QueueKey(2, 'i');
  ApplyQueuedKey(1);
  ApplyQueuedKey(2);
  EXPECT_EQ(Game.DirX[1], 1);
  EXPECT_EQ(Game.DirY[2], -1);
}

}  // namespace
