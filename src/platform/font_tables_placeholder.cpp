// Empty glyphs until the font build step provides the real tables.
#include "platform/font_tables.h"

const std::array<std::array<std::uint8_t, 8>, 256> DefaultFontGlyphs{};
