// The whole field screen: layer frames, cells, guide grid and status bar.
#pragma once

#include <cstdint>
#include <string>

void DrawFieldScreen();
void DrawGuideGrid();
void DrawStatusBar();
// A counter as the status bar shows it: a 0 in front, then more 0s up to 8 characters.
std::string CounterDigits(std::int32_t value);
