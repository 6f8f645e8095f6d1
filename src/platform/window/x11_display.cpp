/*
 * Asks SDL for the X display behind a window.
 */
#include "platform/window/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

void* X11DisplayOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL needs the version filled in before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#else
  (void)window;
#endif
  return nullptr;
}
