// Planted: a step of the game reaching into the window backend.
#include "platform/window/window.h"
