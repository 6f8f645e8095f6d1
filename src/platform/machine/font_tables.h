// Glyph tables generated at build time from Debian's font packages.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// 8 x 8 glyphs of the 256 code page 437 bytes; bit 7 of a row is its left pixel.
extern const std::array<std::array<std::uint8_t, 8>, 256> DefaultFontGlyphs;

// The stroked triplex font, in half units of its design grid: x grows to the
// right, y downwards, the cap line at y = -24 and the base line at y = 18.
struct StrokePoint {
  std::int8_t x = 0, y = 0;
  bool penUp = false;  // true: this point starts a new stroke
};
struct StrokeGlyph {
  std::int8_t left = 0, right = 0;  // the glyph's advance runs from left to right
  std::uint16_t first = 0, count = 0;  // its points in TriplexPoints
  bool solid = false;  // the box round its points is filled (the cursor block)
};
// One glyph for each code page 437 byte; a byte without a glyph has no points
// and no width.
extern const std::array<StrokeGlyph, 256> TriplexGlyphs;
extern const std::span<const StrokePoint> TriplexPoints;
