#include "playfield/graphics_start.h"

#include "platform/machine/graphics.h"

namespace {
constexpr int Mode800x600x256 = 3;
}

void StartGraphics() {
  int driver = InstallUserDriver("vesa");
  int mode = Mode800x600x256;
  // No path: the fonts are compiled into the game and the screen is always
  // there, so nothing is read from any directory.
  InitGraph(driver, mode, "");
  // Reading the result clears the error state; the game goes on whatever it says.
  static_cast<void>(GraphResult());
  SetRGBPalette(0, 0, 0, 0);
  SetRGBPalette(1, 63, 63, 63);
  SetBkColor(0);
  SetColor(1);
  ClearDevice();
  SetTextStyle(DefaultFont, HorizDir, 1);
}
