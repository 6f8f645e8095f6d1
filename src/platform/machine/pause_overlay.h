// The "TAUKO" box a backend draws over the game's picture while the game is
// paused: its own pixels, never the game's screen.
#pragma once

#include <cstdint>
#include <vector>

struct PauseOverlay {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;  // width x height, rows from the top
};

// The word in the 8 x 8 font at three times its size, light grey on dark
// blue in a frame.
PauseOverlay MakePauseOverlay();
