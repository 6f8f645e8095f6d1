// Glyph tables generated at build time from Debian's font packages.
#pragma once

#include <array>
#include <cstdint>

// 8 x 8 glyphs of the 256 code page 437 bytes; bit 7 of a row is its left pixel.
extern const std::array<std::array<std::uint8_t, 8>, 256> DefaultFontGlyphs;
