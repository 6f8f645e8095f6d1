#include "playfield/graphics_start.h"

void StartGraphics() {}
