// The SDL2 window backend: the screen scaled into a resizable window, keys
// from SDL's events, the real clock.
#pragma once

#include <string>

// Opens the window and makes it the backend; "" or a one-line reason.
std::string StartWindow();
// Closes the window (nothing when none is open).
void StopWindow();
