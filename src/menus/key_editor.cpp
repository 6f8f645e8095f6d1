#include "menus/key_editor.h"

#include <string>

#include "core/game_state.h"
#include "menus/online_refusal.h"
#include "menus/settings.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "playfield/bevel_box.h"

namespace {

// Ctrl-Z ends a text file where it stands: stored in setup.cfg it would cut
// off every line after it. The 0 of an extended key is no key of its own.
constexpr std::uint8_t EndOfText = 26;

constexpr int SelectedColour = 12, TextColour = 156, KeyColour = 4;

int CellLeft(int column) { return 200 + 60 * column; }
int CellTop(int player) { return 170 + 45 * player; }
int GlyphX(int column) { return 222 + 60 * column; }
int GlyphY(int player) { return 179 + 45 * player; }

std::uint8_t& Binding(int player, int column) {
  return Game.KeyBindings[static_cast<std::size_t>(KeyColumnSlots[static_cast<std::size_t>(column - 1)])][player];
}

void DrawRowNames(int selected) {
  for (int p = 1; p <= 3; ++p) {
    SetColor(p == selected ? SelectedColour : TextColour);
    OutTextXY(160, GlyphY(p), "PLAYER " + std::to_string(p));
  }
}

void DrawEditor(int selected) {
  DrawBevelBox(130, 140, 670, 415);
  for (int p = 1; p <= 3; ++p) {
    for (int c = 1; c <= 6; ++c) {
      const int x = CellLeft(c), y = CellTop(p);
      SetColor(7);
      Rectangle(x, y, x + 50, y + 25);
      Rectangle(x + 1, y + 1, x + 49, y + 24);
      SetColor(15);
      Rectangle(x + 2, y + 2, x + 48, y + 23);
    }
  }
  SetColor(TextColour);
  OutTextXY(260, 190, Cp437(" YLÖS    ALAS    VAS    OIK   T.YLÖS  T.ALAS"));
  DrawRowNames(selected);
  SetColor(0);
  OutTextXY(147, 380, Cp437("ESC - POISTU   ENTER - VAIHDA NÄPPÄIN   CTRL-P - PALAUTA OLETUS"));
  SetColor(KeyColour);
  for (int p = 1; p <= 3; ++p) {
    for (int c = 1; c <= 6; ++c) DrawKeyGlyph(Binding(p, c), GlyphX(c), GlyphY(p));
  }
}

// The next key to bind: an extended key as its scan code.
std::uint8_t ReadBindableKey() {
  for (;;) {
    std::uint8_t key = ReadKey();
    if (key == 0) key = ReadKey();
    if (key != 0 && key != EndOfText) return key;
  }
}

// Six new keys for the player, each in force the moment it is typed.
void EnterKeys(int player) {
  SetColor(BevelFillColour);
  for (int c = 1; c <= 6; ++c) {
    for (int y = CellTop(player) + 3; y <= CellTop(player) + 22; ++y) Line(CellLeft(c) + 3, y, CellLeft(c) + 47, y);
  }
  for (int c = 1; c <= 6; ++c) {
    SetColor(SelectedColour);
    const std::uint8_t key = ReadBindableKey();
    Binding(player, c) = key;
    DrawKeyGlyph(key, GlyphX(c), GlyphY(player));
  }
}

}  // namespace

void DrawKeyGlyph(std::uint8_t key, int x, int y) {
  OutTextXY(x, y, std::string(1, static_cast<char>(KeyGlyph(key))));
}

void KeyEditor() {
  if (RefusedOnline()) return;
  SetTextStyle(DefaultFont, HorizDir, 1);
  int selected = 1;
  DrawEditor(selected);

  for (;;) {
    const std::uint8_t key = ReadKey();
    if (key == Key::Down) ++selected;
    if (key == Key::Up) --selected;
    if (key == Key::CtrlP) {
      DefaultKeyBindings();
      DrawEditor(selected);
    }
    if (key == Key::Esc) return;
    if (key == Key::Enter) {
      EnterKeys(selected);
      DrawEditor(selected);
    }
    if (selected < 1) selected = 3;
    if (selected > 3) selected = 1;
    DrawRowNames(selected);
  }
}
