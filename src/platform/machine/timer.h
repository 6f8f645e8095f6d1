// Time and chance.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

void Delay(unsigned milliseconds);  // Delay(0): headless 1 ms passes; the window does not sleep
std::uint32_t ClockMilliseconds();  // the game's clock: the sum of its waits
void Randomize();                   // seeds the generator from the run's seed plus the clock
int Random(int n);                  // evenly 0..n-1; 0 when n <= 0
// A wait outside the game's clock, before the game (a net game's lobby):
// the screen shown, the keys typed handed back; nothing when the window closed.
std::optional<std::string> WaitOutsideGame(unsigned milliseconds);
