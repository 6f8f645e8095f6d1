/*
 * Draws nested rectangles and can fill the innermost one.
 */
#include "playfield/bevel_box.h"

#include "platform/machine/graphics.h"

void DrawBevelFrame(int x1, int y1, int x2, int y2) {
  for (int i = 0; i < BevelWidth; ++i) {
    SetColor(BevelOuterColour + i);
    Rectangle(x1 + i, y1 + i, x2 - i, y2 - i);
  }
}

void DrawBevelBox(int x1, int y1, int x2, int y2) {
  DrawBevelFrame(x1, y1, x2, y2);
  // 10, the innermost rectangle; the fill relies on colour 26 left by the frame's last pass.
  constexpr int inset = BevelWidth - 1;
  for (int y = y1 + inset; y <= y2 - inset; ++y) Line(x1 + inset, y, x2 - inset, y);
}
