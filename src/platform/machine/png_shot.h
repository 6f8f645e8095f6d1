// The screen saved as an 8-bit indexed PNG with its whole 256-entry palette:
// the file put together here (png_file.cpp), its rows packed with libdeflate
// on the desktop (png_shot.cpp) and stored unpacked on the page (png_bytes.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/machine/graphics.h"

// A 6-bit palette component as 8 bits, rounded: (v * 255 + 31) / 63, so 0
// stays 0 and 63 becomes 255.
constexpr std::uint8_t Component8(std::uint8_t v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}

// The screen's rows, each after its filter byte 0 (none): what a shot's zlib
// stream holds, put into `rows`.
void PngRows(const ScreenBuffer& pixels, std::string& rows);

// The whole PNG file: its header, the palette, the zlib stream of PngRows
// given, the end.
std::string IndexedPng(const Palette& palette, std::string_view zlibRows);

// False when the file could not be written.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette);
