// Screens of the results as they must look, drawn from the graphics
// primitives, for comparison with the game's shots.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "menus/bevel_box.h"
#include "platform/graphics.h"

// The "TOP TEN" box with its ten rows.
inline void ReferenceTopTen(const std::vector<std::pair<std::string, int>>& entries) {
  SetTextStyle(TriplexFont, HorizDir, 4);
  DrawBevelBox(50, 70, 750, 460);
  SetColor(0);
  OutTextXY(330, 90, "TOP TEN");
  for (int j = 1; j <= 10; ++j) {
    const auto& [name, score] = entries[static_cast<std::size_t>(j - 1)];
    const int y = 30 * j + 100;
    SetColor(8);
    OutTextXY(150, y, name);
    SetColor(3);
    const std::string s = std::to_string(score);
    OutTextXY(700 - 20 * static_cast<int>(s.size()), y, s);
    OutTextXY(j == 10 ? 85 : 105, y, std::to_string(j) + ".");
  }
}
