// Time and chance.
#pragma once

#include <cstdint>

void Delay(unsigned milliseconds);  // Delay(0): headless 1 ms passes; the window does not sleep
std::uint32_t ClockMilliseconds();  // the backend's clock; virtual when headless
void Randomize();                   // seeds the generator from the clock
int Random(int n);                  // evenly 0..n-1; 0 when n <= 0
