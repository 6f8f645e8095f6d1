// setup.cfg from outside. It is read at start-up, every value must come out
// in its range, the palette must show the colours read, and what the game
// writes back must read back the same and be written the same again. Now and
// then (one input in eight, by its bytes) an attempt is played with the
// settings on the bundled levels.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/game_flow.h"
#include "core/game_state.h"
#include "fuzz_support.h"
#include "menus/settings.h"
#include "menus/palette.h"
#include "platform/machine/graphics.h"
#include "platform/replay/headless.h"
#include "platform/machine/program.h"

namespace {

constexpr std::uint8_t EndOfFileKey = 26;

struct SettingsNow {
  std::int16_t gameMode, growth, speed, levelSet;
  std::uint16_t tickDelay;
  decltype(GameState::ColourSettings) colours;
  decltype(GameState::KeyBindings) keys;
  friend bool operator==(const SettingsNow&, const SettingsNow&) = default;
};

SettingsNow Snapshot() {
  return {Game.GameMode, Game.Growth, Game.Speed, Game.LevelSet, Game.TickDelay, Game.ColourSettings, Game.KeyBindings};
}

void CheckRanges() {
  Require(Game.GameMode >= 1 && Game.GameMode <= 6, "GameMode 1..6");
  Require(Game.Growth >= 1 && Game.Growth <= 50, "Growth 1..50");
  Require(Game.Speed >= 0 && Game.Speed <= 100, "Speed 0..100");
  Require(Game.LevelSet >= 1 && Game.LevelSet <= 6, "LevelSet 1..6");
  Require(Game.TickDelay == Game.Speed * 15, "TickDelay is Speed x 15");
  for (int colour = 1; colour <= 5; ++colour)
    for (const auto c : Game.ColourSettings[colour]) Require(c >= 0 && c <= 63, "colour components 0..63");
  for (const auto& slot : Game.KeyBindings)
    for (int p = 1; p <= PlayerSlots; ++p) Require(slot[p] != 0, "no key byte 0");
  Require(Game.LayerCount == 5 && !Game.TopView && Game.WrapAtEdges && Game.LayerJump && !Game.GridVisible,
          "the settings that are not stored start from their defaults");
}

void CheckPalette() {
  // Colours 1..5 go to palette entries 0, 255, 1, 2, 3.
  static constexpr std::array<int, 6> entry{0, 0, 255, 1, 2, 3};
  const Palette& palette = ScreenPalette();
  for (int colour = 1; colour <= 5; ++colour) {
    const Rgb6 rgb = palette[static_cast<std::size_t>(entry[static_cast<std::size_t>(colour)])];
    const auto& set = Game.ColourSettings[colour];
    Require(rgb.red == set[0] && rgb.green == set[1] && rgb.blue == set[2], "the palette shows the colours read");
  }
}

void PlayAnAttempt(std::uint32_t seed) {
  UseBundledLevels(true);
  Game.SiegeMode = Game.GameMode > 3;
  Game.PlayerCount = static_cast<std::int16_t>((Game.GameMode - 1) % 3 + 1);
  Game.LevelNumber = 1;
  Game.Lives.Fill(5);
  Game.Score.Fill(0);
  Game.EndlessGrowth = Game.Growth == 50;
  Game.SurvivalTicks.Fill(0);  // every step counts one for each live worm
  // The script's steps keep pace with the game's.
  StartHeadless(SteeringScript(seed, 60, std::max<int>(Game.TickDelay, 1)), ScratchDir());
  ApplyPalette();
  try {
    PlayAttempt();
  } catch (const ScriptEnded&) {
  }
  // Before the first step the worms stand on start cells that are not yet
  // marked as theirs: a steering key bound to "<" opens the key editor as F2
  // does, which takes the whole script, and no step runs.
  bool stepped = false;
  for (int p = 1; p <= PlayerSlots; ++p) stepped = stepped || Game.SurvivalTicks[p] > 0;
  if (!Game.LevelsMissing && stepped) CheckPlayState();
  UseBundledLevels(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratchFile("setup.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
  StartFresh();
  InitSettings();
  CheckRanges();
  CheckPalette();
  const SettingsNow read = Snapshot();

  // A key read past the file's end (the byte 26) is written as its default,
  // since a 26 in the file would end it there.
  SettingsNow expected = read;
  DefaultKeyBindings();
  for (std::size_t slot = 0; slot < 6; ++slot)
    for (int p = 1; p <= PlayerSlots; ++p)
      if (expected.keys[slot][p] == EndOfFileKey) expected.keys[slot][p] = Game.KeyBindings[slot][p];
  Game.KeyBindings = read.keys;

  SaveSettings();
  const std::string written = ReadScratchFile("setup.cfg");
  StartFresh();
  InitSettings();
  Require(Snapshot() == expected, "the settings written read back the same");
  SaveSettings();
  Require(ReadScratchFile("setup.cfg") == written, "the same settings are written the same");

  if (InputHash(data, size) % 8 == 0) PlayAnAttempt(InputHash(data, size));
  return 0;
}
