// The screen saved as an 8-bit indexed PNG with its whole 256-entry palette:
// written with libpng on the desktop (png_shot.cpp), by the browser room's own
// encoder on the page (png_bytes.cpp).
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/machine/graphics.h"

// False when the file could not be written. A file already there is
// replaced only when it is a regular file and, with onlyOverPicture, a PNG
// picture.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette,
                  bool onlyOverPicture = false);
