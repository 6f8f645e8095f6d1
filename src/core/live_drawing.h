// Painting the cells and counters that change during play.
#pragma once

#include <cstdint>

void EraseTails();
void DrawHeads();
void ShowCounter(std::int32_t value, int player);
