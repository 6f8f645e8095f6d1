#include "playfield/level_files.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "platform/machine/ascii.h"
#include "platform/machine/text_file.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"
#include "playfield/level_format.h"

namespace {

constexpr int HighestLevel = 999;

// A name taso<digits><letter>.dat in any case, in lower case: its digits
// (at least one) and its letter.
struct LevelNameParts {
  std::string digits;
  char letter = 0;
};
std::optional<LevelNameParts> SplitLevelFileName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  std::string_view rest(lower);
  if (!rest.starts_with("taso") || !rest.ends_with(".dat")) return std::nullopt;
  rest = rest.substr(4, rest.size() - 8);
  if (rest.size() < 2) return std::nullopt;
  const char letter = rest.back();
  rest.remove_suffix(1);
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return LevelNameParts{std::string(rest), letter};
}

// The set letter of a level file name, or 0 for any other name.
char SetLetterOfFile(std::string_view name) {
  if (name.size() < 10) return 0;  // "taso" + digit + letter + ".dat"
  const char letter = LowerAscii(name[name.size() - 5]);
  return LevelNumberOfFile(name, letter) != 0 ? letter : 0;
}

bool SetHasFileIn(const std::vector<std::string>& names, char setLetter) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return LevelNumberOfFile(name, setLetter) != 0; });
}

using LevelNumbers = std::bitset<HighestLevel + 1>;

// The level numbers a set has where it is played from.
LevelNumbers LevelsOfSet(char setLetter) {
  LevelNumbers numbers;
  const bool own = LevelSetInGameDirectory(setLetter);
  if (!own && setLetter == 'o') return numbers;
  for (const std::string& name : own ? GameFileNames() : BundledLevelFileNames())
    if (const int n = LevelNumberOfFile(name, setLetter); n != 0) numbers.set(static_cast<std::size_t>(n));
  return numbers;
}

}  // namespace

std::string_view SetLetter(int levelSet) {
  static constexpr std::array<std::string_view, 6> letters{"a", "b", "c", "d", "e", "o"};
  // A set number from a damaged file falls back to the first set.
  if (levelSet < 1 || levelSet > 6) return letters[0];
  return letters[static_cast<std::size_t>(levelSet - 1)];
}

int LevelNumberOfFile(std::string_view name, char setLetter) {
  const auto parts = SplitLevelFileName(name);
  if (!parts || parts->letter != LowerAscii(setLetter)) return 0;
  if (parts->digits.size() > 3 || parts->digits.front() == '0') return 0;
  int number = 0;
  for (const char c : parts->digits) number = number * 10 + (c - '0');
  return number;
}

bool IsLevelFileName(std::string_view name) {
  const auto parts = SplitLevelFileName(name);
  return parts && parts->letter >= 'a' && parts->letter <= 'z';
}

bool LevelSetInGameDirectory(char setLetter) { return SetHasFileIn(GameFileNames(), setLetter); }

int HighestLevelInGameDirectory(char setLetter) {
  int highest = 0;
  for (const std::string& name : GameFileNames()) highest = std::max(highest, LevelNumberOfFile(name, setLetter));
  return highest;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  // A level file counts only where its set is played from: a player's own
  // taso1a.dat is never followed by a bundled taso2a.dat.
  if (const char letter = SetLetterOfFile(name); letter != 0)
    return LevelsOfSet(letter).test(static_cast<std::size_t>(LevelNumberOfFile(name, letter))) &&
           CanOpenForReading(name, LookIn::AlsoBundledLevels);
  return CanOpenForReading(name);
}

std::string LevelFileName(std::string_view levelText, std::string_view setLetter) {
  std::string name = "taso";
  name += levelText;
  name += setLetter;
  name += ".dat";
  return name;
}

std::string LevelFileName(std::string_view levelText) { return LevelFileName(levelText, Game.LevelSetLetter.View()); }

void LoadLevelFile(std::string_view fileName) {
  // A file that cannot be opened reads like an empty one.
  const auto bytes = fileName.empty() ? std::nullopt : ReadGameFile(fileName, LookIn::AlsoBundledLevels);
  const Level level = DecodeLevel(bytes ? std::string_view(*bytes) : std::string_view()).level;

  // Each start is held inside the field, and CurrentLayer always agrees with
  // the stored layer.
  for (int p = 1; p <= PlayerSlots; ++p) {
    const StartRecord s = StartInPlay(level.starts[static_cast<std::size_t>(p - 1)], LayersInPlay());
    SetStartCell(p, {static_cast<std::uint8_t>(s.column), static_cast<std::uint8_t>(s.row),
                     static_cast<std::uint8_t>(s.layer)});
    Game.CurrentLayer[p] = static_cast<std::int16_t>(s.layer);
    Game.DirX[p] = static_cast<std::int16_t>(s.stepX);
    Game.DirY[p] = static_cast<std::int16_t>(s.stepY);
  }
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) Game.Field[c][r][static_cast<std::size_t>(z)] = level.At(c, r, z);
}

void LoadLevel(std::string_view levelText) {
  // A level its set does not have (say a bundled one when the set is the
  // player's own) reads like a missing file.
  const std::string name = LevelFileName(levelText);
  LoadLevelFile(FileExists(name) ? std::string_view(name) : std::string_view());
}

void FindAndLoadLevel() {
  Game.LevelSetLetter = SetLetter(Game.LevelSet);
  // Level numbers start at 1; a lower number (from a damaged save) scans from 1.
  const int start = std::max<int>(Game.LevelNumber, 1);
  const LevelNumbers numbers = LevelsOfSet(Game.LevelSetLetter.View().front());
  int found = 0;
  for (int n = start; n <= HighestLevel && found == 0; ++n)
    if (numbers.test(static_cast<std::size_t>(n)) && CanOpenForReading(LevelFileName(std::to_string(n)), LookIn::AlsoBundledLevels))
      found = n;
  // Past the last level of the set the level just cleared is played again.
  Game.LevelNumber = static_cast<std::int16_t>(found != 0 ? found : start - 1);
  Game.LevelsMissing = Game.LevelNumber == 0;
  if (Game.LevelsMissing) Game.GameLoaded = false;
  Game.LevelText = std::to_string(Game.LevelNumber);
  // The level found is one its set has: read it without looking again.
  if (!Game.LevelsMissing) LoadLevelFile(LevelFileName(Game.LevelText));
  Game.LevelCleared = false;
  if (!Game.LevelsMissing) DrawFieldScreen();
}
