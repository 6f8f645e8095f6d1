// The window's icon, made from the game's logo at build time (tools/icongen)
// and compiled into the program: RGBA bytes, row by row.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int WindowIconSize = 128;
extern const std::array<std::uint8_t, WindowIconSize * WindowIconSize * 4> WindowIconPixels;
