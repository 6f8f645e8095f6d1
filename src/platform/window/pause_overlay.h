// "TAUKO" in a framed box of the window's own, drawn over the picture while
// the game is paused; the game's screen itself is not touched.
#pragma once

#include <cstdint>
#include <vector>

struct PauseOverlay {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // ARGB, row by row
};

PauseOverlay MakePauseOverlay();
