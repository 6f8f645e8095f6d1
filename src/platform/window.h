// The SDL2 window backend: the screen scaled into a resizable window, keys
// from SDL's events, the real clock.
#pragma once

#include <string>

struct WindowStart {
  std::string error;  // "" when the window is open, otherwise one line
  int status = 0;     // the exit status for that failure: 2 when there is no display
};

// Opens the window and makes it the backend.
WindowStart StartWindow();
// Closes the window (nothing when none is open).
void StopWindow();
