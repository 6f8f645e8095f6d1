/*
 * Add compares the rows the game drew with a copy of what was last shown, and Shown updates that
 * copy. Shown reads the live screen, so it must follow the presenting before the game draws again.
 * Until known_ is set, Add passes everything on uncompared.
 */
#include "platform/window/shown_screen.h"

#include <cstring>

namespace {

const std::uint8_t* Row(const ScreenBuffer& pixels, std::size_t y) { return pixels.data() + y * ScreenWidth; }

std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The columns where two rows that differ differ, first to last, compared
// eight at a time.
ScreenChanges::Columns DifferingColumns(const std::uint8_t* a, const std::uint8_t* b) {
  constexpr int W = sizeof(std::uint64_t);
  static_assert(ScreenWidth % W == 0);
  // The rows must differ, or the byte loops run past the ends. With differences at columns 13 and
  // 21, the words narrow the range to 8..24 and the bytes to 13..22, its end exclusive.
  int from = 0, to = ScreenWidth;
  while (from < to && Word(a + from) == Word(b + from)) from += W;
  while (to > from && Word(a + to - W) == Word(b + to - W)) to -= W;
  while (a[from] == b[from]) ++from;
  while (a[to - 1] == b[to - 1]) --to;
  return {static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to)};
}

}  // namespace

ScreenChanges ShownScreen::Differing(const ScreenChanges& changes) const {
  ScreenChanges differing;
  Add(differing, changes);
  return differing;
}

void ShownScreen::Add(ScreenChanges& waiting, const ScreenChanges& drawn) const {
  if (!known_) {
    waiting.rows |= drawn.rows;
    waiting.palette = waiting.palette || drawn.palette;
    return;
  }
  if (drawn.palette) waiting.palette = ScreenPalette() != palette_;
  if (drawn.rows.none()) return;
  const ScreenBuffer& screen = ScreenPixels();
  for (std::size_t y = 0; y < ScreenHeight; ++y) {
    if (!drawn.rows.test(y)) continue;
    const bool differs = std::memcmp(Row(screen, y), Row(pixels_, y), ScreenWidth) != 0;
    // This also clears a waiting row that was drawn back to what is shown.
    waiting.rows.set(y, differs);
    if (differs) waiting.columns[y] = DifferingColumns(Row(screen, y), Row(pixels_, y));
  }
}

void ShownScreen::Shown(const ScreenChanges& changes, bool whole) {
  const ScreenBuffer& screen = ScreenPixels();
  // A partial showing cannot set known_, as the other rows of pixels_ would never have been shown.
  if (whole || (changes.rows.all() && changes.palette)) {
    pixels_ = screen;
    known_ = true;
  } else if (known_) {
    for (std::size_t y = 0; y < ScreenHeight; ++y)
      if (changes.rows.test(y)) std::memcpy(pixels_.data() + y * ScreenWidth, Row(screen, y), ScreenWidth);
  }
  palette_ = ScreenPalette();
}
