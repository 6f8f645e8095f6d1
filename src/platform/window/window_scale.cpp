/*
 * Fits the 800 x 600 picture into a window of any size, keeping its 4:3 shape and centring it.
 */
#include "platform/window/window_scale.h"

#include <algorithm>

#include "platform/machine/graphics.h"

Scaling ScalingFor(int outputWidth, int outputHeight) {
  Scaling s;
  const long long w = std::max(outputWidth, 1), h = std::max(outputHeight, 1);
  // The largest 4:3 rectangle inside the window.
  if (w * ScreenHeight <= h * ScreenWidth) {
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(w * ScreenHeight / ScreenWidth);
  } else {
    // A 1920 x 1080 window gives height 1080, width 1440, x 240, multiple 1 and exact false.
    s.height = static_cast<int>(h);
    s.width = static_cast<int>(h * ScreenWidth / ScreenHeight);
  }
  // A 1 x 1 window divides down to height 0, hence the floor.
  s.width = std::max(s.width, 1);
  s.height = std::max(s.height, 1);
  s.x = static_cast<int>((w - s.width) / 2);
  s.y = static_cast<int>((h - s.height) / 2);
  s.multiple = std::max(1, std::min(s.width / ScreenWidth, s.height / ScreenHeight));
  s.exact = s.width == ScreenWidth * s.multiple && s.height == ScreenHeight * s.multiple;
  return s;
}
