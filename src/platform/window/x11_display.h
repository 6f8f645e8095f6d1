// The X display of an SDL window, apart from the rest of the window code
// because Xlib's header defines names (Window, None) that clash with ours.
#pragma once

struct SDL_Window;

// The window's Display*, or nullptr when it is not on X.
void* X11DisplayOf(SDL_Window* window);
