// What the window shows the screen through: the changed rows drawn into the
// window, with the pause overlay when asked.
#pragma once

#include "platform/machine/graphics.h"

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
