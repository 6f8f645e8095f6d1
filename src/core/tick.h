// The rules of one step.
#pragma once

#include <cstdint>

void AdvanceWorms();
void PlaceFood(std::int16_t number);
