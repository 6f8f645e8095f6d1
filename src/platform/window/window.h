// The SDL2 window backend: the screen scaled into a resizable window, keys
// from SDL's events, the real clock.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/machine/verdict.h"

struct WindowStart {
  Verdict verdict;    // well when the window is open, otherwise why not, in one line
  int status = 0;     // the exit status for that failure: 2 when there is no display
};

// The window's icon: size x size pixels of red, green, blue and alpha bytes.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  int size = 0;
};

struct KeyScript;

// Builds a fresh machine run by a new window and opens it; with a replay,
// the window plays it (keys from it, at its pace) instead of the keyboard.
WindowStart StartWindow(const WindowIcon& icon = {}, const KeyScript* replay = nullptr);
