// Where a worm goes next: the cell its head enters and the layer a layer key
// takes it to. The step, the steering and the level tool's checks share them.
#pragma once

#include "core/worm_ring.h"

struct NextHead {
  RingCell cell;
  bool hitEdge = false;  // left the field without wrapping: a death on the edge cell
};

// The cell one step from `from` along (dirX, dirY) on `layer`. Past an edge
// the head comes round to the opposite edge when wrap is set; otherwise it
// stays on the edge cell and hitEdge is set. Edges are tested in the order
// column 70, row 17, column 0, row 0; the layer is held in 0..layers - 1.
NextHead NextHeadCell(const RingCell& from, int dirX, int dirY, int layer, bool wrap, int layers);

// A layer one past either end of the layers in play comes round to the other
// end with the layer jump, else back to the end it passed.
int HeldLayer(int layer, int layers, bool jump);
