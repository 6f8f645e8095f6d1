#include "menus/settings_menus.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "menus/colour_editor.h"
#include "menus/key_editor.h"
#include "menus/menu_screen.h"
#include "menus/settings.h"
#include "menus/settings_screen.h"
#include "menus/online_refusal.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"

namespace {

// Colour 3 marks a value that keeps a finished game out of the high scores.
constexpr int PlainColour = 0, MarkedColour = 3;

// A value that runs first..last and wraps round at both ends.
void Step(std::int16_t& value, int delta, int first, int last) {
  // Worked out in int and wrapped before it is stored: with 0..100, 100 + 1 gives 0 and 0 - 1
  // gives 100. A delta of 0 keeps a value already in range.
  int v = value + delta;
  if (v > last) v = first;
  if (v < first) v = last;
  value = static_cast<std::int16_t>(v);
}

// Right and Enter step forward, left back.
int Direction(std::uint8_t key) {
  if (key == Key::Left) return -1;
  if (key == Key::Right || key == Key::Enter) return 1;
  // Esc ends up here, so a Step made on it changes nothing.
  return 0;
}

// A settings screen as it opens: the frame on button 1, the title, the help
// line and the empty buttons.
void OpenMenuScreen(std::string_view title, int titleX, int size, int buttons) {
  ClearDevice();
  // The frame goes on button 1, so a caller's selection must start at 1.
  DrawSelectionFrame(1, SelectionColour);
  DrawMenuTitle(title, titleX, size);
  HelpLine(15);
  DrawMenuButtons(buttons);
}

// --- "Asetukset" ---

constexpr int SpeedButton = 1, KeysButton = 2, GridButton = 3, GrowthButton = 4, ColoursButton = 5, ExtraButton = 6,
              SettingsDoneButton = 7;

void DrawSettingsTexts() {
  DrawButtonText(SpeedButton,
                 {"NOPEUS : " + std::to_string(Game.Speed), 350, SpeedQualifiesForTopTen() ? PlainColour : MarkedColour});
  DrawButtonText(KeysButton, {Cp437("NÄPPÄIMET"), 358});
  DrawButtonText(GridButton, {Game.GridVisible ? "APURUUDUKKO : ON" : "APURUUDUKKO : OFF", 330});
  // EndlessGrowthSetting is the top of the growth range and shows as a word instead of its number,
  // unmarked because endless growth counts for the top ten.
  if (Game.Growth == EndlessGrowthSetting)
    DrawButtonText(GrowthButton, {"MADON KASVAMINEN : LOPUTON", 320});
  else
    DrawButtonText(GrowthButton, {"MADON KASVAMINEN : " + std::to_string(Game.Growth), 320,
                                  GrowthQualifiesForTopTen() ? PlainColour : MarkedColour});
  DrawButtonText(ColoursButton, {Cp437("VÄRIT"), 374});
  DrawButtonText(ExtraButton, {Cp437("LISÄASETUKSET"), 348});
  DrawButtonText(SettingsDoneButton, {"POISTU", 370});
}

// --- "Lisäasetukset" ---

constexpr int ExtraButtons = 5;
constexpr int ViewButton = 1, EdgesButton = 2, JumpButton = 3, LayersButton = 4, ExtraDoneButton = 5;

void DrawExtraTexts() {
  DrawButtonText(ViewButton, Game.TopView ? ButtonText{Cp437("KUVAKULMA : YLHÄÄLTÄ"), 320}
                                          : ButtonText{"KUVAKULMA : SIVUSTA", 324});
  // The label speaks of dying at the edges and the flag of wrapping, so a true flag shows as off.
  DrawButtonText(EdgesButton, {Game.WrapAtEdges ? " SIVUIHIN KUOLEMINEN : POIS" : Cp437("SIVUIHIN KUOLEMINEN : PÄÄLLÄ"), 288});
  DrawButtonText(JumpButton, {Game.LayerJump ? " KERROSHYPPY : POIS" : Cp437("KERROSHYPPY : PÄÄLLÄ"), 320});
  DrawButtonText(LayersButton, {"KERROKSIA : " + std::to_string(Game.LayerCount), 348,
                                LayersQualifyForTopTen() ? PlainColour : MarkedColour});
  DrawButtonText(ExtraDoneButton, {"POISTU", 376});
}

}  // namespace

void SettingsMenu() {
  int selection = 1;
  OpenMenuScreen("Asetukset", 213, 8, SettingsButtons);

  for (bool done = false; !done;) {
    DrawSettingsTexts();
    const std::uint8_t key = ReadMenuKey(true);
    DrawSelectionFrame(selection, 0);
    MoveSelection(key, selection, SettingsButtons);
    if (ActsOnButton(key)) {
      const bool esc = key == Key::Esc;
      if (selection == GridButton && !esc) Game.GridVisible = !Game.GridVisible;
      if (selection == SpeedButton) Step(Game.Speed, Direction(key), SlowestSpeed(), 100);
      if (selection == ExtraButton && !esc) {
        ExtraSettingsMenu();
        HelpLine(15);
      }
      if (selection == SettingsDoneButton || esc) done = true;
      if (selection == KeysButton && !esc) {
        KeyEditor();
        SetColor(0);
        for (int y = 130; y <= 430; ++y) Line(55, y, 680, y);
        DrawMenuButtons(6);
      }
      if (selection == ColoursButton && !esc) {
        ColourEditor();
        HelpLine(15);
      }
      if (selection == GrowthButton) Step(Game.Growth, Direction(key), 1, EndlessGrowthSetting);
      ClearButtonText(selection);
    }
    DrawSelectionFrame(selection, SelectionColour);
  }

  ClearDevice();
  DrawMenuTitle("Kiemurakilpa", 153, 8);
  DrawMenuButtons(7);
}

void ExtraSettingsMenu() {
  int selection = 1;
  OpenMenuScreen(Cp437("Lisäasetukset"), 195, 7, ExtraButtons);

  for (bool done = false; !done;) {
    DrawExtraTexts();
    const std::uint8_t key = ReadMenuKey(true);
    DrawSelectionFrame(selection, 0);
    MoveSelection(key, selection, ExtraButtons);
    if (ActsOnButton(key)) {
      const bool esc = key == Key::Esc;
      if (selection == ViewButton && !esc) Game.TopView = !Game.TopView;
      if (selection == EdgesButton && !esc) Game.WrapAtEdges = !Game.WrapAtEdges;
      if (selection == JumpButton && !esc) Game.LayerJump = !Game.LayerJump;
      if (selection == ExtraDoneButton || esc) done = true;
      // Enter does nothing here, unlike on the speed and growth buttons.
      if (selection == LayersButton && (key == Key::Left || key == Key::Right)) Step(Game.LayerCount, Direction(key), 1, 5);
      ClearButtonText(selection);
    }
    DrawSelectionFrame(selection, SelectionColour);
  }

  DrawSettingsScreen();
}
