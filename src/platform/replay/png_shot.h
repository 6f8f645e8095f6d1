// The screen saved as an 8-bit indexed PNG with its whole 256-entry palette.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/machine/graphics.h"

// False when the file could not be written.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette);
