#include "platform/window/shown_screen.h"

#include <cstring>
#include <optional>

namespace {

const std::uint8_t* Row(const ScreenBuffer& pixels, std::size_t y) { return pixels.data() + y * ScreenWidth; }

std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The columns where two rows differ, first to last; none when they are
// alike. Compared 32 bytes at a time from both ends (a step of play changes
// a cell or two of a row), then eight, then one.
std::optional<ScreenChanges::Columns> DifferingColumns(const std::uint8_t* a, const std::uint8_t* b) {
  constexpr int Block = 32, W = sizeof(std::uint64_t);
  static_assert(ScreenWidth % Block == 0);
  int from = 0, to = ScreenWidth;
  while (from < to && std::memcmp(a + from, b + from, Block) == 0) from += Block;
  if (from == to) return std::nullopt;
  while (std::memcmp(a + to - Block, b + to - Block, Block) == 0) to -= Block;
  // A byte differs in the block at from and in the one before to.
  while (Word(a + from) == Word(b + from)) from += W;
  while (Word(a + to - W) == Word(b + to - W)) to -= W;
  while (a[from] == b[from]) ++from;
  while (a[to - 1] == b[to - 1]) --to;
  return ScreenChanges::Columns{static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to)};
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
  drawn.ForEachRow([&](std::size_t y) {
    const auto differing = DifferingColumns(Row(screen, y), Row(pixels_, y));
    waiting.rows[y] = differing.has_value();
    waiting.columns[y] = differing.value_or(ScreenChanges::Columns{});
  });
}

void ShownScreen::Shown(const ScreenChanges& changes, bool whole) {
  const ScreenBuffer& screen = ScreenPixels();
  if (whole || (changes.rows.all() && changes.palette)) {
    pixels_ = screen;
    known_ = true;
  } else if (known_) {
    changes.ForEachRow([&](std::size_t y) { std::memcpy(pixels_.data() + y * ScreenWidth, Row(screen, y), ScreenWidth); });
  }
  palette_ = ScreenPalette();
}
