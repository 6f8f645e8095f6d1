#include "core/steering.h"

#include "core/game_state.h"
#include "core/worm_moves.h"
#include "playfield/field_geometry.h"

namespace {

// Players outside 1..3 have no queue and no worm.
bool IsPlayer(int player) { return player >= 1 && player <= PlayerSlots; }

}  // namespace

void QueueKey(int player, std::uint8_t key) {
  if (!IsPlayer(player)) return;
  auto& queue = Game.KeyQueue[player];
  queue[KeyQueueSlots - 2] = QueueEnd;
  queue[KeyQueueSlots - 1] = QueueEnd;
  std::size_t i = 1;
  while (queue[i] != QueueEnd) ++i;  // stops at slot 499 at the latest
  if (i == 1 || queue[i - 1] != key) queue[i] = key;
}

void ApplyQueuedKey(int player) {
  if (!IsPlayer(player)) return;
  auto& queue = Game.KeyQueue[player];
  if (queue[1] == QueueEnd) return;
  Steer(queue[1], player);
  // Every waiting key moves one slot towards the front; slot 500 stays blank,
  // so the loop ends within the array.
  for (std::size_t j = 1; j + 1 < KeyQueueSlots; ++j) {
    queue[j] = queue[j + 1];
    queue[j + 1] = QueueEnd;
    if (j + 2 >= KeyQueueSlots || queue[j + 2] == QueueEnd) break;
  }
}

void Steer(std::uint8_t key, int player) {
  if (!IsPlayer(player)) return;
  const int p = player;
  auto bound = [&](int slot) { return key == Game.KeyBindings[static_cast<std::size_t>(slot)][p]; };
  auto& dx = Game.DirX[p];
  auto& dy = Game.DirY[p];
  auto& layer = Game.CurrentLayer[p];

  if (bound(KeyLeft) && dx != 1) dx = -1, dy = 0;
  if (bound(KeyRight) && dx != -1) dx = 1, dy = 0;
  if (bound(KeyUp) && dy != 1) dy = -1, dx = 0;
  if (bound(KeyDown) && dy != -1) dy = 1, dx = 0;
  if (bound(KeyLayerUp)) layer -= 1;
  if (bound(KeyLayerDown)) layer += 1;

  // Past either end of the layers in play: wrap round or stop there.
  layer = static_cast<std::int16_t>(HeldLayer(layer, LayersInPlay(), Game.LayerJump));
}
