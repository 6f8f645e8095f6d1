/*
 * Works out edge and layer limits from its arguments alone, changing no game state; callers store
 * the result.
 */
#include "core/worm_moves.h"

#include "core/game_state.h"

NextHead NextHeadCell(const RingCell& from, int dirX, int dirY, int layer, bool wrap, int layers) {
  NextHead next{{from.column + dirX, from.row + dirY, layer}, false};
  RingCell& head = next.cell;
  // From column 69 with dirX 1 the head reaches 70: wrap makes it 1, otherwise it stays on 69 with
  // hitEdge set.
  if (head.column > FieldColumns) {
    head.column = wrap ? 1 : FieldColumns;
    next.hitEdge = next.hitEdge || !wrap;
  }
  if (head.row > FieldRows) {
    head.row = wrap ? 1 : FieldRows;
    next.hitEdge = next.hitEdge || !wrap;
  }
  if (head.column < 1) {
    head.column = wrap ? FieldColumns : 1;
    next.hitEdge = next.hitEdge || !wrap;
  }
  if (head.row < 1) {
    head.row = wrap ? FieldRows : 1;
    next.hitEdge = next.hitEdge || !wrap;
  }
  // Steering keeps the layer in range; a damaged value is clamped all the same.
  if (head.layer < 0) head.layer = 0;
  if (head.layer >= layers) head.layer = layers - 1;
  return next;
}

// With 3 layers, -1 becomes 2 with jump and 0 without; 3 becomes 0 or 2.
int HeldLayer(int layer, int layers, bool jump) {
  if (layer < 0) return jump ? layers - 1 : 0;
  if (layer >= layers) return jump ? 0 : layers - 1;
  return layer;
}
