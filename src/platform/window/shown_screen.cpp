#include "platform/window/shown_screen.h"

#include <cstring>

namespace {

const std::uint8_t* Row(const ScreenBuffer& pixels, std::size_t y) { return pixels.data() + y * ScreenWidth; }

}  // namespace

ScreenChanges ShownScreen::Differing(const ScreenChanges& changes) const {
  if (!known_) return changes;
  ScreenChanges differing;
  differing.palette = changes.palette && ScreenPalette() != palette_;
  if (changes.rows.none()) return differing;
  const ScreenBuffer& screen = ScreenPixels();
  for (std::size_t y = 0; y < ScreenHeight; ++y)
    if (changes.rows.test(y) && std::memcmp(Row(screen, y), Row(pixels_, y), ScreenWidth) != 0) differing.rows.set(y);
  return differing;
}

void ShownScreen::Shown(const ScreenChanges& changes, bool whole) {
  const ScreenBuffer& screen = ScreenPixels();
  if (whole || (changes.rows.all() && changes.palette)) {
    pixels_ = screen;
    known_ = true;
  } else if (known_) {
    for (std::size_t y = 0; y < ScreenHeight; ++y)
      if (changes.rows.test(y)) std::memcpy(pixels_.data() + y * ScreenWidth, Row(screen, y), ScreenWidth);
  }
  palette_ = ScreenPalette();
}
