/*
 * Returns the shared game state to the start of an attempt; callers load the level afterwards,
 * since this empties the whole field.
 */
#include "core/attempt.h"

#include <algorithm>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "platform/machine/keyboard.h"

void ResetAttempt() {
  Game.WormLength.Fill(3);
  Game.FoodNumber = 1;
  Game.HeadIndex = StartEntry;
  Game.ScoreRefreshCounter = 0;
  Game.QuitRequested = false;
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    Game.Column[p].fill(0);
    Game.Row[p].fill(0);
    Game.Layer[p].fill(0);
  }
  // Drops by one per step, so the third step is the first that can release a tail cell.
  Game.PendingGrowth.Fill(3);
  Game.SomeoneDied = false;
  for (auto& column : Game.Field) {
    for (auto& row : column) row.fill(EmptyCell);
  }
  Game.GameLoaded = false;
  for (auto& queue : Game.KeyQueue) std::fill(queue.begin() + 1, queue.end(), QueueEnd);
  // Keys pressed before the attempt do not steer it.
  while (KeyPressed()) ReadKey();
}
