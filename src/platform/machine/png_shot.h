// The screen saved as an 8-bit indexed PNG with its whole 256-entry palette:
// written with libpng on the desktop (png_shot.cpp), by the browser room's own
// encoder on the page (png_bytes.cpp).
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/machine/graphics.h"

// A 6-bit palette component as 8 bits, rounded: (v * 255 + 31) / 63, so 0
// stays 0 and 63 becomes 255.
constexpr std::uint8_t Component8(std::uint8_t v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}

// False when the file could not be written.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette);
