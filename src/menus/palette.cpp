#include "menus/palette.h"

void ApplyPalette() {}
