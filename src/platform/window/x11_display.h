// The X display of an SDL window, apart from the rest of the window code
// because Xlib's header defines names (Window, None) that clash with ours.
#pragma once

#include <memory>

class FrameOutput;
struct SDL_SysWMmsg;
struct SDL_Window;

// The window's Display*, or nullptr when it is not on X.
void* X11DisplayOf(SDL_Window* window);
// The window's own X window, 0 when it is not on X.
unsigned long X11WindowOf(SDL_Window* window);
// An X error (an XErrorEvent*) saying that the X window is not there: what a
// request on a window destroyed by another client (a window manager) gets.
bool X11ErrorOnGoneWindow(const void* error, unsigned long window);
// A window system message (SDL_SYSWMEVENT's) telling that the X window was
// destroyed.
bool X11WindowDestroyed(const SDL_SysWMmsg* message, unsigned long window);

// The frame put straight into the X window with Xlib (which SDL has loaded):
// each band one put, then a flush, and no wait for the server's reply. The
// pixels go through memory shared with the server where it offers that (a
// local display), through the connection otherwise. nullptr when the window
// is not on X or its visual is not 32-bit true colour.
std::unique_ptr<FrameOutput> X11FrameOutput(SDL_Window* window);
