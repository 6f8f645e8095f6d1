#include "menus/main_menu.h"

#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "menus/menu_screen.h"
#include "menus/settings.h"
#include "menus/settings_menus.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "platform/machine/text_screen.h"
#include "playfield/bevel_box.h"
#include "results/save_screens.h"

namespace {

constexpr int ButtonCount = 7;
constexpr int NewGameButton = 1, ModeButton = 2, LevelSetButton = 3, SettingsButton = 4, LoadButton = 5,
              KeysButton = 6, QuitButton = 7;

ButtonText GameModeText() {
  switch (Game.GameMode) {
    case 1: return {"PELAAJIA : 1", 346};
    case 2: return {"PELAAJIA : 2", 346};
    case 3: return {"PELAAJIA : 3", 346};
    case 4: return {"PIIRITYS", 362};
    case 5: return {"PIIRITYS 2", 362};
    default: return {"PIIRITYS 3", 362};
  }
}

ButtonText LevelSetText() {
  // Sets 1..5 show as letters, so 3 gives 'A' + 3 - 1 = 'C'; any other value shows as the player's
  // own levels.
  if (Game.LevelSet >= 1 && Game.LevelSet <= 5)
    return {"TASOT : " + std::string(1, static_cast<char>('A' + Game.LevelSet - 1)), 346};
  return {"OMAT TASOT", 346};
}

void DrawTexts() {
  DrawButtonText(NewGameButton, {"ALOITA PELI", 350});
  DrawButtonText(ModeButton, GameModeText());
  DrawButtonText(LevelSetButton, LevelSetText());
  DrawButtonText(SettingsButton, {"ASETUKSET", 358});
  DrawButtonText(LoadButton, {"LATAA PELI", 354});
  DrawButtonText(KeysButton, {"TIETOJA", 366});
  DrawButtonText(QuitButton, {"POISTU", 370});
}

void DrawLayout() {
  DrawMenuButtons(ButtonCount);
  DrawMenuTitle("Kiemurakilpa", 153, 8);
}

// One step through 1..6, wrapping both ways.
void StepSixWay(std::int16_t& value, std::uint8_t key) {
  // 6 % 6 + 1 gives 1, and 3 gives 4. Esc matches neither line, so it leaves the value alone.
  if (key == Key::Enter || key == Key::Right) value = static_cast<std::int16_t>(value % 6 + 1);
  if (key == Key::Left) value = static_cast<std::int16_t>(value <= 1 || value > 6 ? 6 : value - 1);
}

// What a game takes from the game mode, new or loaded.
void PrepareGame() {
  UpdateTickDelay();
  Game.SiegeMode = Game.GameMode > 3;
  Game.PlayerCount = static_cast<std::int16_t>((Game.GameMode - 1) % 3 + 1);
}

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  WriteText(text);
}

}  // namespace

void GameKeysBox() {
  DrawBevelBox(150, 120, 650, 435);
  SetColor(0);
  OutTextXY(180, 150, Cp437(" Pelin näppäimet: "));
  OutTextXY(180, 240, Cp437(" F1   Ruudukko  Pois/Päälle   "));
  OutTextXY(180, 280, Cp437(" F2   Näppäinten asetus       "));
  OutTextXY(180, 320, " F3   Katselukulman vaihto    ");

  if (ReadKey() == 0) ReadKey();  // an extended key whole

  SetColor(0);
  for (int y = 120; y <= 435; ++y) Line(50, y, 650, y);
  // The wipe over rows 120..435 cuts into buttons 1 to 6, which span 110..450; button 7 starts at
  // 470 and is untouched.
  DrawMenuButtons(6);
}

void ExitScreen() {
  TextMode();
  TextColor(3);
  TextBackground(1);
  std::string rule;
  for (int i = 0; i < 62; ++i) rule += Cp437("─");
  WriteAt(9, 2, Cp437("┌") + rule + Cp437("┐"));
  for (int row = 3; row <= 15; ++row) WriteAt(9, row, Cp437("│") + std::string(62, ' ') + Cp437("│"));
  WriteAt(9, 16, Cp437("└") + rule + Cp437("┘"));

  TextColor(14);
  WriteAt(34, 4, "KIEMURAKILPA");
  WriteAt(37, 6, "Tehnyt");
  WriteAt(25, 8, Cp437("Kiemurakilpan kehittäjät"));

  // The prompt that follows comes out under the frame in the usual colours.
  GotoXY(1, 18);
  TextBackground(0);
  TextColor(15);
}

void QuitGame() {
  SaveSettings();  // a failed write is not reported; the exit goes on
  ExitScreen();
  ExitProgram(0);
}

void MainMenu() {
  ClearDevice();
  int selection = 1;
  if (!Game.GameLoaded) Game.LevelNumber = 1;
  Game.Lives.Fill(5);
  Game.Score.Fill(0);
  Game.LevelCleared = false;
  DrawLayout();

  for (;;) {
    DrawTexts();
    HelpLine(15);
    DrawSelectionFrame(selection, SelectionColour);
    const std::uint8_t key = ReadMenuKey(false);
    // The frame goes while selection still names the button it was drawn round.
    DrawSelectionFrame(selection, 0);
    MoveSelection(key, selection, ButtonCount);
    if (!ActsOnButton(key)) continue;

    const bool esc = key == Key::Esc;
    ClearButtonText(selection);
    if (selection == ModeButton) StepSixWay(Game.GameMode, key);
    if (selection == LevelSetButton) StepSixWay(Game.LevelSet, key);
    if (selection == KeysButton && !esc) GameKeysBox();
    if (selection == SettingsButton && !esc) SettingsMenu();
    // Must stay ahead of the new game and load branches: Esc acts on whatever button is selected,
    // and only QuitGame not returning keeps it from starting a game there.
    if (selection == QuitButton || esc) QuitGame();
    if (selection == NewGameButton) {
      PrepareGame();
      Game.SavesLeft = 5;
      SetColor(1);
      ClearDevice();
      return;
    }
    if (selection == LoadButton) {
      LoadGameScreen();
      ClearDevice();
      if (Game.GameLoaded) {
        PrepareGame();
        return;
      }
      // No game was loaded and the screen is blank, so the boxes and title are drawn again; the
      // next pass adds the texts.
      DrawLayout();
    }
  }
}
