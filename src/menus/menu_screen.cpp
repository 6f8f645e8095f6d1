#include "menus/menu_screen.h"

#include "menus/bevel_box.h"
#include "platform/cp437.h"
#include "platform/graphics.h"

namespace {

int ButtonTop(int m) { return 60 * m + 50; }

}  // namespace

void DrawMenuButtons(int count) {
  for (int m = 1; m <= count; ++m) DrawBevelBox(250, ButtonTop(m), 550, ButtonTop(m) + 40);
}

void DrawSelectionFrame(int button, int colour) {
  SetColor(colour);
  Rectangle(248, ButtonTop(button) - 2, 551, ButtonTop(button) + 42);
}

void ClearButtonText(int button) {
  SetColor(BevelFillColour);
  for (int y = ButtonTop(button) + 10; y <= ButtonTop(button) + 30; ++y) Line(260, y, 540, y);
}

const std::string& HelpLineText() {
  static const std::string text = Cp437("Liiku valikossa ↑ ja ↓ näppäimillä. Tee valinta → tai ← nappaimellä.");
  return text;
}

void HelpLine(int colour) {
  SetColor(colour);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(150, 565, HelpLineText());
}
