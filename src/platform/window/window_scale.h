// Where the 800 x 600 picture goes in a window of a given size.
#pragma once

struct Scaling {
  int multiple = 1;                      // the largest whole multiple that fits (at least 1)
  int x = 0, y = 0, width = 0, height = 0;  // the picture's place, shape kept, centred
  bool exact = false;                    // the place is exactly that multiple
};

Scaling ScalingFor(int outputWidth, int outputHeight);
