#include "menus/colour_editor.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "menus/online_refusal.h"
#include "menus/settings.h"
#include "menus/settings_screen.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "playfield/bevel_box.h"
#include "playfield/field_colours.h"

namespace {

constexpr int HighestComponent = 63;

struct SettingColour {
  const char* name;  // UTF-8
  int nameY;         // the name stands at x = 180
  int entry;         // the palette entry that shows it
};
// In ColourSettings order: background, field base, worms 1..3.
constexpr std::array<SettingColour, 5> Colours{{
    {"TAUSTA VÄRI", 140, 0},
    {"KENTÄN POHJAVÄRI", 160, FieldBaseColour},
    {"MADON 1 VÄRI", 180, 1},
    {"MADON 2 VÄRI", 200, 2},
    {"MADON 3 VÄRI", 220, 3},
}};

struct Component {
  const char* name;  // UTF-8, at x = 180, y = top + 5
  int top;           // the slider band's top row; the rails lie 5 and 10 below
};
constexpr std::array<Component, 3> Components{{
    {"PUNAINEN", 255},
    {"VIHREÄ", 285},
    {"SININEN", 315},
}};

// choice counts from 1 and must already be wrapped into 1..5: the table is indexed without a
// check.
const SettingColour& ColourOf(int choice) { return Colours[static_cast<std::size_t>(choice - 1)]; }
const Component& ComponentOf(int n) { return Components[static_cast<std::size_t>(n - 1)]; }

void WrapChoice(int& choice, int count) {
  if (choice < 1) choice = count;
  if (choice > count) choice = 1;
}

void FillRows(int x1, int x2, int y1, int y2, int colour) {
  SetColor(colour);
  for (int y = y1; y <= y2; ++y) Line(x1, y, x2, y);
}

void ClearHelpStrip() { FillRows(163, 635, 380, 390, BevelFillColour); }
void FillSample(int entry) { FillRows(500, 550, 151, 170, entry); }

void DrawName(const char* name, int y, int colour) {
  SetColor(colour);
  OutTextXY(180, y, Cp437(name));
}

void DrawRails(const Component& c, int colour) {
  SetColor(colour);
  Line(300, c.top + 5, 515, c.top + 5);
  Line(300, c.top + 10, 515, c.top + 10);
}

// Value 0 puts the left edge at 310 and 63 puts it at 499, with the right edge 8 further at 507,
// inside the rails' 300..515. The five nested rectangles shrink by a pixel a side until the last,
// x + 4 to x + 4, is a single column.
void DrawKnob(const Component& c, int value) {
  const int x = 310 + 3 * value;
  for (int i = 0; i < 5; ++i) {
    SetColor(50 + 3 * i);
    Rectangle(x + i, c.top + i, x + 8 - i, c.top + 15 - i);
  }
}

// Red, green and blue of one colour, changed with left and right until Esc.
void Adjust(int choice) {
  ClearHelpStrip();
  const int entry = ColourOf(choice).entry;
  auto& stored = Game.ColourSettings[choice];
  std::array<int, 3> working{stored[0], stored[1], stored[2]};
  int chosen = 1;

  for (;;) {
    for (int n = 1; n <= 3; ++n) DrawName(ComponentOf(n).name, ComponentOf(n).top + 5, n == chosen ? 66 : 0);
    // Only the chosen band is wiped: left and right change no other value, and up and down change
    // none, so the other numbers are redrawn over themselves.
    FillRows(310, 550, ComponentOf(chosen).top, ComponentOf(chosen).top + 15, BevelFillColour);
    for (int n = 1; n <= 3; ++n) {
      const Component& c = ComponentOf(n);
      const int value = working[static_cast<std::size_t>(n - 1)];
      DrawRails(c, 62);
      DrawKnob(c, value);
      SetColor(0);
      OutTextXY(525, c.top + 2, std::to_string(value));
    }
    SetRGBPalette(entry, working[0], working[1], working[2]);
    FillSample(entry);
    SetColor(0);
    OutTextXY(230, 380, Cp437("ESC - VALITSE UUSI VÄRI → JA ← SÄÄDÄ VÄRIÄ"));

    std::uint8_t key = ReadKey();
    while (key == Key::Space) key = ReadKey();
    if (key == Key::Up) --chosen;
    if (key == Key::Down) ++chosen;
    WrapChoice(chosen, 3);
    int& value = working[static_cast<std::size_t>(chosen - 1)];
    if (key == Key::Left && value > 0) --value;
    if (key == Key::Right && value < HighestComponent) ++value;
    // Stored on every pass, the one that ends on Esc included, so leaving does not restore the old
    // colour.
    for (std::size_t i = 0; i < 3; ++i) stored[i] = static_cast<std::int16_t>(working[i]);
    if (key == Key::Esc) break;
  }
  // Takes the sliders, names and numbers off; the caller's next pass draws rails and names again
  // in colour 0.
  FillRows(180, 550, 255, 355, BevelFillColour);
}

}  // namespace

void ColourEditor() {
  if (RefusedOnline()) return;
  int choice = 1;
  DrawBevelBox(150, 100, 650, 410);
  SetColor(0);
  OutTextXY(480, 135, Cp437("SÄÄDETTÄVÄ VÄRI"));

  for (;;) {
    ClearHelpStrip();
    SetColor(0);
    OutTextXY(163, 380, Cp437("ESC - POISTU  ENTER - VALITSE VÄRI  CTRL-P - PALAUTA OLETUS"));
    for (const auto& c : Components) {
      DrawRails(c, 0);
      DrawName(c.name, c.top + 5, 0);
    }
    for (int n = 1; n <= 5; ++n) DrawName(ColourOf(n).name, ColourOf(n).nameY, n == choice ? 65 : 0);
    FillSample(ColourOf(choice).entry);

    std::uint8_t key = ReadKey();
    while (key == Key::Space) key = ReadKey();
    if (key == Key::Up) --choice;
    if (key == Key::Down) ++choice;
    if (key == Key::CtrlP) DefaultColours();
    WrapChoice(choice, 5);
    if (key == Key::Enter) Adjust(choice);
    if (key == Key::Esc) break;
  }

  DrawSettingsScreen();
}
