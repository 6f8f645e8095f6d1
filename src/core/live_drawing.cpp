#include "core/live_drawing.h"

void EraseTails() {}
void DrawHeads() {}
void ShowCounter(std::int32_t, int) {}
