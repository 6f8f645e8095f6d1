#include "playfield/field_screen.h"

void DrawFieldScreen() {}
void DrawGuideGrid() {}
void DrawStatusBar() {}
std::string CounterDigits(std::int32_t) { return {}; }
