// The bevelled look of every framed button and box: eleven nested rectangles
// in palette entries 16 (outside) to 26 (inside), the inside filled with 26.
#pragma once

inline constexpr int BevelOuterColour = 16;
inline constexpr int BevelFillColour = 26;
inline constexpr int BevelWidth = 11;

// The eleven rectangles from (x1, y1)-(x2, y2) inwards; leaves the colour at 26.
void DrawBevelFrame(int x1, int y1, int x2, int y2);
// The frame and, inside it, horizontal lines in 26 from x1 + 10 to x2 - 10 for
// every y from y1 + 10 to y2 - 10.
void DrawBevelBox(int x1, int y1, int x2, int y2);
