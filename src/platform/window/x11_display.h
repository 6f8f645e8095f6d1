// The X display of an SDL window, apart from the rest of the window code
// because Xlib's header defines names (Window, None) that clash with ours.
#pragma once

#include <memory>

class FrameOutput;
struct SDL_Window;

// The window's Display*, or nullptr when it is not on X.
void* X11DisplayOf(SDL_Window* window);

// The frame put straight into the X window with Xlib (which SDL has loaded):
// each band one put, then a flush, and no wait for the server's reply. The
// pixels go through memory shared with the server where it offers that (a
// local display), through the connection otherwise. nullptr when the window
// is not on X or its visual is not 32-bit true colour.
std::unique_ptr<FrameOutput> X11FrameOutput(SDL_Window* window);
