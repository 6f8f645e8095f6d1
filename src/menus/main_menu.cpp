#include "menus/main_menu.h"

#include "core/game_state.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

// A new game with the current settings.
void StartNewGame() {
  Game.TickDelay = static_cast<std::uint16_t>(Game.Speed * 15);
  Game.SavesLeft = 5;
  SetColor(1);
  Game.SiegeMode = Game.GameMode > 3;
  Game.PlayerCount = static_cast<std::int16_t>((Game.GameMode - 1) % 3 + 1);
  ClearDevice();
}

}  // namespace

// For now the menu only starts a new game: Enter plays, other keys wait on.
void MainMenu() {
  ClearDevice();
  if (!Game.GameLoaded) Game.LevelNumber = 1;
  Game.Lives.Fill(5);
  Game.Score.Fill(0);
  Game.LevelCleared = false;

  while (ReadKey() != Key::Enter) {
  }
  StartNewGame();
}
