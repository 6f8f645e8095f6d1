// The screen as an 8-bit indexed PNG in memory, made without libpng: the
// browser build has none. The same picture as the desktop's shots.
#pragma once

#include <string>

#include "platform/machine/graphics.h"

std::string PngBytes(const ScreenBuffer& pixels, const Palette& palette);
