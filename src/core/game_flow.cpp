#include "core/game_flow.h"

#include <algorithm>

#include "core/attempt.h"
#include "core/game_keys.h"
#include "core/game_state.h"
#include "core/live_drawing.h"
#include "core/steering.h"
#include "core/tick.h"
#include "core/worm_ring.h"
#include "menus/main_menu.h"
#include "menus/settings.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/pause_overlay.h"
#include "platform/machine/program.h"
#include "platform/machine/run_recording.h"
#include "platform/machine/timer.h"
#include "playfield/bevel_box.h"
#include "playfield/field_screen.h"
#include "playfield/graphics_start.h"
#include "playfield/intro.h"
#include "playfield/level_files.h"
#include "results/game_over.h"
#include "results/high_scores.h"
#include "results/save_screens.h"

namespace {

constexpr std::uint8_t SaveKey = 's';

void DiscardWaitingKeys() {
  while (KeyPressed()) ReadKey();
}

bool BoundForPlayer(std::uint8_t key, int player) {
  for (const auto& slot : Game.KeyBindings)
    if (slot[player] == key) return true;
  return false;
}

bool AttemptOver() {
  return Game.LevelsMissing || Game.SomeoneDied || Game.LevelCleared || Game.QuitRequested;
}

// A player with lives left who is not out; seats 2 and 3 only when someone plays them.
bool PlaysOn(int player) {
  return Game.PlayerOut[player] == 0 && Game.Lives[player] > 0 && (player == 1 || player <= Game.PlayerCount);
}

bool AnyPlayerLeft() {
  for (int p = 1; p <= PlayerSlots; ++p)
    if (PlaysOn(p)) return true;
  return false;
}

void WriteText(const PlacedText& t) {
  if (!t.text.empty()) OutTextXY(t.x, t.y, t.text);
}

}  // namespace

PlacedText DeathMessage() {
  const bool one = Game.PlayerDied[1] == 1, two = Game.PlayerDied[2] == 1, three = Game.PlayerDied[3] == 1;
  if (one && two && three) return {"KAIKKI PELAAJAT KUOLIVAT", 307, 270};
  if (one && two) return {"PELAAJA 1 JA 2 KUOLIVAT", 310, 270};
  if (one && three) return {"PELAAJA 1 JA 3 KUOLIVAT", 310, 270};
  if (two && three) return {"PELAAJA 2 JA 3 KUOLIVAT", 310, 270};
  if (one) return {"PELAAJA 1 KUOLI", 335, 270};
  if (two) return {"PELAAJA 2 KUOLI", 335, 270};
  if (three) return {"PELAAJA 3 KUOLI", 335, 270};
  return {};
}

PlacedText ClearedMessage() {
  if (Game.PlayerCount == 1) return {Cp437("PÄÄSIT SEURAAVALLE TASOLLE"), 304, 260};
  return {Cp437("PÄÄSITTE SEURAAVALLE TASOLLE"), 296, 260};
}

PlacedText MissingLevelsMessage() {
  if (Game.LevelSet >= 2 && Game.LevelSet <= 5) {
    const char letter = static_cast<char>('A' + Game.LevelSet - 1);
    return {"Tasosarjan " + std::string(1, letter) + " tasot puuttuvat!!", 280, 300};
  }
  if (Game.LevelSet == 6) return {Cp437("Ei löydy omia tasoja!!"), 10, 300};
  return {"Tasot puutuvat!!! kopioi tasot peli hakemistoon.", 250, 300};
}

void RunStep() {
  Delay(Game.TickDelay);

  // Every waiting byte, an extended key's 0 and scan code each in turn.
  while (KeyPressed()) {
    const std::uint8_t key = ReadKey();
    MatchCheatCodes(key);
    HandleGameKey(key);
    for (int p = 1; p <= PlayersInPlay(); ++p)
      if (BoundForPlayer(key, p)) QueueKey(p, key);
  }
  for (int p = 1; p <= PlayersInPlay(); ++p) ApplyQueuedKey(p);

  if (!Game.LevelsMissing) AdvanceWorms();

  for (int p = 1; p <= PlayersInPlay(); ++p) {
    if (Game.PlayerOut[p] != 0) continue;
    if (Game.SiegeMode)
      Game.SurvivalTicks[p] += 1;
    else if (Game.Score[p] > 0)
      Game.Score[p] -= 1;
  }

  if (!Game.EndlessGrowth && !Game.SiegeMode && !Game.SomeoneDied && !Game.LevelsMissing) EraseTails();
  if (!Game.SomeoneDied && !Game.LevelsMissing) DrawHeads();
  if (Game.SiegeMode && !Game.LevelsMissing) {
    for (int p = 1; p <= PlayersInPlay(); ++p) ShowCounter(Game.SurvivalTicks[p], p);
  }

  // Score counters are costly to paint: once every ScoreRefreshInterval + 1 steps.
  Game.ScoreRefreshCounter += 1;
  if (Game.ScoreRefreshCounter == Game.ScoreRefreshInterval && !Game.SiegeMode && !Game.LevelsMissing) {
    for (int p = 1; p <= PlayersInPlay(); ++p) ShowCounter(Game.Score[p], p);
  }
  if (Game.ScoreRefreshCounter > Game.ScoreRefreshInterval) Game.ScoreRefreshCounter = 0;
}

void RunSteps() {
  do {
    RunStep();
  } while (!AttemptOver());
}

void EndOfAttemptBox() {
  DrawBevelBox(250, 240, 550, 310);

  if (Game.SomeoneDied) {
    if (!Game.NoLifeLoss) {
      for (int p = 1; p <= PlayerSlots; ++p)
        if (Game.PlayerDied[p] == 1) Game.Lives[p] -= 1;
    }
    SetColor(0);
    WriteText(DeathMessage());
  }
  // A game is saved only while it goes on: not when these lives were the last.
  const bool canSave = Game.SavesLeft > 0 && AnyPlayerLeft();
  if (Game.LevelCleared) {
    SetColor(0);
    WriteText(ClearedMessage());
    SetTextStyle(DefaultFont, HorizDir, 1);
    if (canSave) OutTextXY(280, 285, "Paina S-kirjainta tallentaaksesi");
  }
  DrawStatusBar();

  Delay(2000);
  DiscardWaitingKeys();
  if (ReadKey() == SaveKey && canSave) SaveGameScreen();
}

void PlayAttempt() {
  ResetAttempt();
  FindAndLoadLevel();
  if (!Game.SiegeMode && !Game.LevelsMissing) PlaceFood(1);
  Game.PlayerDied.Fill(0);
  Game.CheatProgress.Fill(1);
  Game.CheatStarted.Fill(false);

  RunSteps();
  SaveRecording();

  // A level cleared in the step of a death counts as cleared and costs no life.
  if (Game.SomeoneDied && Game.LevelCleared) Game.PlayerDied.Fill(0);
  if (!Game.QuitRequested && !Game.LevelsMissing) EndOfAttemptBox();

  // A player with no lives left is out for good; so are the seats nobody plays.
  // Lives at or below 0 both count, so a damaged save cannot keep a game going for ever.
  for (int p = 1; p <= PlayerSlots; ++p)
    if (!PlaysOn(p)) Game.PlayerOut[p] = 1;
  if (!AnyPlayerLeft()) Game.GameOver = true;
}

void PlayLevels() {
  do {
    PlayAttempt();
  } while (!Game.LevelsMissing && !Game.QuitRequested && !Game.GameOver);
}

void PlayOneGame() {
  Game.GameOver = false;
  Game.PlayerOut.Fill(0);
  Game.SurvivalTicks.Fill(0);
  Game.NoLifeLoss = false;
  Game.CheatUsed = false;

  MainMenu();

  Game.DeathsCancelled = false;
  Game.NoGrowth = false;
  Game.EndlessGrowth = Game.Growth == EndlessGrowthSetting;

  SaveRecording();
  PlayLevels();

  if (!Game.LevelsMissing) ShowGameResult();
  if (!Game.SiegeMode && !Game.CheatUsed && !Game.LevelsMissing && SettingsQualifyForTopTen()) ShowHighScores();
  if (Game.LevelsMissing) {
    SetTextStyle(DefaultFont, HorizDir, 1);
    WriteText(MissingLevelsMessage());
    ReadKey();
  }
}

PauseKeys KeysOfThePlayers() {
  PauseKeys keys;
  keys.players = (std::clamp<int>(Game.GameMode, 1, 6) - 1) % 3 + 1;
  for (int p = 1; p <= PlayerSlots; ++p)
    for (std::size_t c = 0; c < KeyColumnSlots.size(); ++c) {
      const auto slot = static_cast<std::size_t>(KeyColumnSlots[c]);
      keys.steering[static_cast<std::size_t>(p - 1)][c] = Game.KeyBindings[slot][p];
    }
  return keys;
}

void RunGame() {
  // No key stops the game: Ctrl-C is a key like any other. Outside the main
  // menu only closing the window or a signal ends the program (below).
  StartGraphics();
  InitSettings();
  // From here on closing the window ends the program as the main menu's quit does.
  SetQuitHandler(QuitGame);
  SetPauseKeysSource(KeysOfThePlayers);
  PlayIntro();
  for (;;) PlayOneGame();
}
