#include "menus/settings.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/game_state.h"
#include "menus/palette.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"

namespace {

constexpr std::uint8_t EndOfText = 26;  // what a key past the file's end reads as


// [colour 1..5 - 1][red, green, blue]: background, field base, worms 1..3.
constexpr std::array<std::array<std::int16_t, 3>, 5> DefaultColourTable{{
    {15, 15, 40},
    {5, 20, 25},
    {63, 0, 63},
    {0, 63, 0},
    {63, 0, 0},
}};

// [player 1..3 - 1][key slot 0..5], code page 437 bytes.
constexpr std::array<std::array<std::uint8_t, 6>, 3> DefaultKeyTable{{
    {'4', '6', '8', '5', 0x86, 0x84},
    {'d', 'g', 'r', 'f', 'q', 'a'},
    {'k', 0x94, 'o', 'l', 'u', 'j'},
}};

// Five codes of five lowercase letters; typed during play (see game_keys.cpp).
// None of their letters is a default steering key of any player, so typing a
// code does not steer a worm.
constexpr std::array<std::string_view, CheatCodeCount> CheatCodeTable{
    "ihmee",  // deaths cost no lives
    "hyppy",  // the level counts as cleared
    "pysty",  // everyone back in, the level afresh
    "mysti",  // deaths are undone
    "pieni",  // eating adds no length
};

// One line of setup.cfg: a number kept in the game state, read against its
// range, or a key byte with the key it falls back to. Exactly one of number
// and key is set.
struct SetupLine {
  std::int16_t* number = nullptr;
  SettingRange range{};
  std::uint8_t* key = nullptr;
  std::uint8_t fallbackKey = 0;
};

// setup.cfg, line by line: both the reader and the writer go down this table.
std::vector<SetupLine> SetupLines() {
  std::vector<SetupLine> lines{
      {.number = &Game.GameMode, .range = GameModeSetting},
      {.number = &Game.Growth, .range = GrowthSetting},
      {.number = &Game.Speed, .range = SpeedSetting},
  };
  for (int colour = 1; colour <= 5; ++colour) {
    for (std::size_t c = 0; c < 3; ++c)
      lines.push_back({.number = &Game.ColourSettings[colour][c],
                       .range = {0, 63, DefaultColourTable[static_cast<std::size_t>(colour - 1)][c]}});
  }
  for (int player = 1; player <= 3; ++player) {
    for (std::size_t slot = 0; slot < 6; ++slot)
      lines.push_back({.key = &Game.KeyBindings[slot][player],
                       .fallbackKey = DefaultKeyTable[static_cast<std::size_t>(player - 1)][slot]});
  }
  lines.push_back({.number = &Game.LevelSet, .range = LevelSetSetting});
  return lines;
}

// A number line reads as the fallback when its number lies outside
// first..last, is not a number or is missing (the file ended early): a
// hand-edited or cut file must not put the menus, the palette or the level
// files outside their tables, nor turn every colour black. A line that is not
// a number costs only its own value.
// A key line is its first byte, the rest of the line skipped. 0 would never
// steer (it starts every extended key) and 26 is the end of the file, so
// either takes the key's default.
void ReadSettings(TextFile& file) {
  for (const SetupLine& line : SetupLines()) {
    if (line.number) {
      *line.number = line.range.Checked(file.ReadNumberOrNothing());
    } else {
      const std::uint8_t key = file.ReadByte();
      file.SkipLine();
      *line.key = key == 0 || key == EndOfText ? line.fallbackKey : key;
    }
  }
}

}  // namespace

void DefaultKeyBindings() {
  for (int player = 1; player <= 3; ++player) {
    for (std::size_t slot = 0; slot < 6; ++slot)
      Game.KeyBindings[slot][player] = DefaultKeyTable[static_cast<std::size_t>(player - 1)][slot];
  }
}

void DefaultColours() {
  for (int colour = 1; colour <= 5; ++colour) Game.ColourSettings[colour] = DefaultColourTable[static_cast<std::size_t>(colour - 1)];
  ApplyPalette();
}

void SaveSettings() {
  TextFile file;
  if (!file.Create(SettingsFile)) return;  // a write error is not reported
  for (const SetupLine& line : SetupLines()) {
    if (line.number) {
      file.WriteNumber(*line.number);
    } else {
      // A Ctrl-Z would end the file on the next start and lose every line
      // after it; only a file that ended early gives one, and the default
      // key is stored in its place.
      const char key = static_cast<char>(*line.key == EndOfText ? line.fallbackKey : *line.key);
      file.Write(std::string_view(&key, 1));
    }
    file.WriteLineEnd();
  }
  (void)file.Close();  // a failed write is said on stderr; the game goes on
}

void InitSettings() {
  Game.GameMode = GameModeSetting.fallback;
  Game.LayerJump = true;
  Game.WrapAtEdges = true;
  Game.Speed = SpeedSetting.fallback;
  DefaultKeyBindings();
  Game.PlayerOut.Fill(0);
  Game.SurvivalTicks.Fill(0);
  Game.LevelSet = LevelSetSetting.fallback;
  Game.Growth = GrowthSetting.fallback;
  Game.CounterText.Fill({});
  Game.PlayerCount = 1;
  Game.SavesLeft = 5;
  Game.GridVisible = false;
  Game.SiegeMode = false;
  Game.GameLoaded = false;
  Game.LayerCount = 5;
  Game.TopView = false;

  TextFile file;
  if (FileExists(SettingsFile) && file.OpenRead(SettingsFile)) {
    ReadSettings(file);
    (void)file.Close();
  } else {
    DefaultColours();
    SaveSettings();
  }

  UpdateTickDelay();
  for (int n = 1; n <= CheatCodeCount; ++n) {
    const auto code = CheatCodeTable[static_cast<std::size_t>(n - 1)];
    for (int i = 1; i <= CheatCodeLetters; ++i) Game.CheatCodes[n][i] = static_cast<std::uint8_t>(code[static_cast<std::size_t>(i - 1)]);
  }
  ApplyPalette();
  Game.ScoreRefreshInterval = 1;
}

void UpdateTickDelay() { Game.TickDelay = static_cast<std::uint16_t>(Game.Speed * 15); }

bool SpeedQualifiesForTopTen() { return Game.Speed <= 50; }
bool GrowthQualifiesForTopTen() { return Game.Growth >= 20; }
bool LayersQualifyForTopTen() { return Game.LayerCount == FieldLayers; }
bool SettingsQualifyForTopTen() {
  return SpeedQualifiesForTopTen() && GrowthQualifiesForTopTen() && LayersQualifyForTopTen();
}
