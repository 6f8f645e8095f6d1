#pragma once

#include <cstdint>

// Shows the three players' steering keys and takes six new ones for a player
// at a time; Ctrl-P brings back the defaults. The box stays on the screen.
void KeyEditor();
// One key byte as a character at (x, y) in the current colour; the arrows'
// scan codes H P M K as the arrow glyphs.
void DrawKeyGlyph(std::uint8_t key, int x, int y);
