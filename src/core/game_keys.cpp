#include "core/game_keys.h"

#include "core/attempt.h"
#include "core/game_state.h"
#include "core/tick.h"
#include "menus/key_editor.h"
#include "platform/machine/keyboard.h"
#include "playfield/field_screen.h"
#include "playfield/level_files.h"

namespace {

constexpr std::int16_t LongestRefreshInterval = 5000;

void ApplyCheat(int code) {
  switch (code) {
    case 1:
      Game.NoLifeLoss = true;
      break;
    case 2:
      Game.LevelCleared = true;
      Game.LevelNumber += 1;
      break;
    case 3:
      // Everyone back in with a life more, and the level starts afresh.
      for (int p = 1; p <= PlayerSlots; ++p) {
        Game.PlayerOut[p] = 0;
        Game.Lives[p] += 1;
      }
      ResetAttempt();
      FindAndLoadLevel();
      if (!Game.LevelsMissing) PlaceFood(1);
      break;
    case 4:
      Game.DeathsCancelled = true;
      break;
    case 5:
      Game.NoGrowth = true;
      break;
    default:
      break;
  }
}

}  // namespace

// The function keys are known by their byte alone, so ";" < "=" > "?" act as F1..F5.
void HandleGameKey(std::uint8_t key) {
  if (key == Key::F4) {
    Game.ScoreRefreshInterval -= 1;
    if (Game.ScoreRefreshInterval < 1) Game.ScoreRefreshInterval = 1;
  }
  if (key == Key::F5) Game.ScoreRefreshInterval += 1;
  if (Game.ScoreRefreshInterval > LongestRefreshInterval) Game.ScoreRefreshInterval = LongestRefreshInterval;

  if (key == Key::F1) Game.GridVisible = !Game.GridVisible;
  if (key == Key::F3) {
    Game.TopView = !Game.TopView;
    DrawFieldScreen();
  }
  if (key == Key::F2) {
    KeyEditor();
    DrawFieldScreen();
  }
  if (key == Key::F1) {
    // Off: a full redraw removes the grid; on: the grid goes over the picture.
    if (Game.GridVisible)
      DrawGuideGrid();
    else
      DrawFieldScreen();
  }
  if (key == Key::Esc) Game.QuitRequested = true;
}

// Each code counts its letters typed in a row; any other byte starts it over,
// and that byte may itself be the code's first letter.
void MatchCheatCodes(std::uint8_t key) {
  for (int n = 1; n <= CheatCodeCount; ++n) {
    auto& progress = Game.CheatProgress[n];
    if (progress < 1 || progress > CheatCodeLetters) progress = 1;
    if (Game.CheatStarted[n] && Game.CheatCodes[n][progress] != key) {
      progress = 1;
      Game.CheatStarted[n] = false;
    }
    if (Game.CheatCodes[n][progress] == key) {
      progress += 1;
      Game.CheatStarted[n] = true;
    }
    if (progress == CheatCodeLetters + 1) {
      Game.CheatUsed = true;
      ApplyCheat(n);
      Game.CheatProgress[n] = 1;
      Game.CheatStarted[n] = false;
    }
  }
}
