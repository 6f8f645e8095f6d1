// Must not compile: SDL belongs to the window backend alone. The build wall
// test builds this with the game library's settings and expects failure.
#include <SDL.h>

int WallProbe() { return SDL_Init(0); }
