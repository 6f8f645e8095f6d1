// What the window shows the screen through: the changed rows drawn into the
// window, with the pause overlay when asked.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/graphics.h"

// The palette as opaque 32-bit pixels, as both presenters show it.
inline std::array<std::uint32_t, 256> ArgbColours(const Palette& palette) {
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = Argb(palette[i]);
  return colours;
}

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows what changed (the pause overlay over it when asked). whole: the
  // window lost its picture (exposed, resized) and all of it is shown again.
  // Nothing changed and nothing lost: nothing is sent.
  virtual void Present(const ScreenChanges& changes, bool pauseOverlay = false, bool whole = false) = 0;
  // What was drawn must be drawn again (its copy was lost).
  virtual void Invalidate() {}
  // Lets go of what it holds without calling into SDL or X (the process is ending).
  virtual void Abandon() {}
};
