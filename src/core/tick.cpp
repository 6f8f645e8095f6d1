#include "core/tick.h"

void AdvanceWorms() {}
void PlaceFood(std::int16_t) {}
