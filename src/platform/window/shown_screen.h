// What the window last showed of the screen. The game marks every row it
// draws in, also when it draws the same pixels again (a menu redrawn as it
// was); such a row is no change, and a frame of nothing but such rows is not
// presented at all.
#pragma once

#include "platform/machine/graphics.h"

class ShownScreen {
 public:
  // The rows of changes whose pixels differ from what was shown, each with
  // the columns from its first differing pixel to its last, and the palette
  // when it differs. Before anything was shown, all of changes.
  ScreenChanges Differing(const ScreenChanges& changes) const;
  // Adds what was drawn to what waits to be shown: a row drawn waits, with
  // its differing columns, when it differs from what was shown, and no
  // longer when it does not; the palette likewise.
  void Add(ScreenChanges& waiting, const ScreenChanges& drawn) const;
  // The screen's rows in changes (all of them when whole) and its palette
  // are what the window shows now. Until all of it was shown once, nothing
  // is known.
  void Shown(const ScreenChanges& changes, bool whole);
  // The window's copy was lost: nothing is known to be shown.
  void Forget() { known_ = false; }

 private:
  ScreenBuffer pixels_{};
  Palette palette_{};
  bool known_ = false;
};
