// The screen saved as an 8-bit indexed PNG with its whole 256-entry palette:
// the file put together here (png_file.cpp), its rows packed on the desktop
// (png_pack.cpp, written by png_shot.cpp) and stored unpacked on the page
// (png_bytes.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/machine/graphics.h"

// The screen's rows, each after its filter byte 0 (none): what a shot's zlib
// stream holds, put into `rows`.
void PngRows(const ScreenBuffer& pixels, std::string& rows);

// The whole PNG file: its header, the palette, the zlib stream of PngRows
// given, the end.
std::string IndexedPng(const Palette& palette, std::string_view zlibRows);

// False when the file could not be written. A file already there is
// replaced only when it is a regular file and, with onlyOverPicture, a PNG
// picture.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette,
                  bool onlyOverPicture = false);
