/*
 * Draws the shared parts of a menu and interprets its keys. Every button's place comes from
 * ButtonTop, so box, frame, text and text band stay aligned for the same number. The drawing calls
 * leave the current colour changed, and the selection itself belongs to the caller.
 */
#include "menus/menu_screen.h"

#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "playfield/bevel_box.h"

namespace {

// Button 1 starts at row 110 and button 7 at 470.
int ButtonTop(int m) { return 60 * m + 50; }

}  // namespace

void DrawMenuButtons(int count) {
  for (int m = 1; m <= count; ++m) DrawBevelBox(250, ButtonTop(m), 550, ButtonTop(m) + 40);
}

void DrawSelectionFrame(int button, int colour) {
  SetColor(colour);
  // Runs just outside the 250..550 box on every side, so redrawing it in 0 leaves the button
  // whole.
  Rectangle(248, ButtonTop(button) - 2, 551, ButtonTop(button) + 42);
}

void ClearButtonText(int button) {
  SetColor(BevelFillColour);
  for (int y = ButtonTop(button) + 10; y <= ButtonTop(button) + 30; ++y) Line(260, y, 540, y);
}

const std::string& HelpLineText() {
  // Converted once, on the first call.
  static const std::string text = Cp437("Liiku valikossa ↑ ja ↓ näppäimillä. Tee valinta → tai ← nappaimellä.");
  return text;
}

void HelpLine(int colour) {
  SetColor(colour);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(150, 565, HelpLineText());
}

void DrawMenuTitle(std::string_view text, int x, int size) {
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, size);
  OutTextXY(x, 1, text);
  SetTextStyle(DefaultFont, HorizDir, 1);
}

void DrawButtonText(int button, const ButtonText& text) {
  SetColor(text.colour);
  OutTextXY(text.x, ButtonTop(button) + 17, text.text);
}

std::uint8_t ReadMenuKey(bool dropSpace) {
  for (;;) {
    const std::uint8_t key = ReadKey();
    if (!(dropSpace && key == Key::Space)) return key;
  }
}

bool ActsOnButton(std::uint8_t key) {
  return key == Key::Enter || key == Key::Esc || key == Key::Left || key == Key::Right;
}

void MoveSelection(std::uint8_t key, int& selection, int count) {
  if (key == Key::Down) ++selection;
  if (key == Key::Up) --selection;
  if (selection < 1) selection = count;
  if (selection > count) selection = 1;
}
