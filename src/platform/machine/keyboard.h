// The keyboard buffer. Bytes wait in order until read; an extended key gives 0
// and then its PC scan code.
#pragma once

#include <cstdint>

bool KeyPressed();           // a byte is waiting; does not consume it
std::uint8_t ReadKey();      // waits for a byte and takes it

// Key codes the game tests.
namespace Key {
inline constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
// Restores the defaults in the colour and key editors.
inline constexpr std::uint8_t CtrlP = 16;
// The first byte of an extended key.
inline constexpr std::uint8_t Extended = 0;
// Scan codes that follow the 0 of an extended key.
inline constexpr std::uint8_t Up = 72, Down = 80, Left = 75, Right = 77;
inline constexpr std::uint8_t Home = 71, End = 79, PgUp = 73, PgDn = 81, Ins = 82, Del = 83;
inline constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63;
}  // namespace Key

// The glyph a key byte is shown as: the four arrows' scan codes as the arrow
// glyphs of code page 437 (so a typed capital H shows as the up arrow too, the
// same key byte), any other byte as itself.
constexpr std::uint8_t KeyGlyph(std::uint8_t key) {
  switch (key) {
    case Key::Up: return 24;     // ↑
    case Key::Down: return 25;   // ↓
    case Key::Right: return 26;  // →
    case Key::Left: return 27;   // ←
    default: return key;
  }
}
