#include "results/save_files.h"

#include <algorithm>

#include "menus/settings.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"
#include "results/high_scores.h"

OneBased<ShortText<SlotNameLength>, SlotCount> SlotNames{};

namespace {

// Lines of a save file, counted from 1: four of the game, each player's score
// and lives, two more of the game.
enum SaveLine { LevelLine = 1, SpeedLine, SavesLeftLine, GameModeLine, FirstPlayerLine };
constexpr int ScoreLine(int player) { return FirstPlayerLine + 2 * (player - 1); }
constexpr int LivesLine(int player) { return ScoreLine(player) + 1; }
constexpr int LayerCountLine = LivesLine(PlayerSlots) + 1;
constexpr int LevelSetLine = LayerCountLine + 1;
static_assert(LevelSetLine == SaveValueCount);

// Every field of a save but the scores is 16-bit.
bool SixteenBit(int line) {
  for (int p = 1; p <= PlayerSlots; ++p)
    if (line == ScoreLine(p)) return false;
  return true;
}

std::int16_t Low16(std::int32_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

// Slot N's line in save.cfg changed, and only it: the file is read again
// (under the caller's hold on the game directory) so the names another game
// in the same directory gave its slots meanwhile are kept.
bool SetSlotLine(int slot, std::string_view name) {
  ReadSlotNames();
  SlotNames[slot] = name;
  return WriteSlotNames();
}

bool LevelFileOfSaveExists(const std::array<std::int32_t, SaveValueCount>& values) {
  const std::int32_t set = values[LevelSetLine - 1];
  // A set outside 1..6 names no level file.
  if (set < 1 || set > 6) return false;
  return FileExists(LevelFileName(std::to_string(values[LevelLine - 1]), SetLetter(set)));
}

}  // namespace

std::string SaveFileName(int slot) { return "save.00" + std::to_string(slot); }

bool SlotFree(int slot) { return SlotNames[slot] == FreeSlotName; }

void ReadSlotNames() {
  TextFile file;
  // Without a readable save.cfg (one that could not be written) every slot is
  // free, so no slot offers a save file that is not there.
  if (!file.OpenRead(SlotFile)) {
    SlotNames.Fill(ShortText<SlotNameLength>(FreeSlotName));
    return;
  }
  for (auto& name : SlotNames) name = file.ReadLine();  // a missing line is an empty name
}

bool WriteSlotNames() {
  TextFile file;
  if (!file.Create(SlotFile)) return false;
  for (const auto& name : SlotNames) {
    file.Write(name);
    file.WriteLineEnd();
  }
  return file.Close().Ok();
}

// The name by value: SlotNames is read again before it is compared.
void FreeSlotStillNamed(int slot, ShortText<SlotNameLength> name) {
  const SharedFileUpdate update;
  ReadSlotNames();
  if (SlotNames[slot].View() != name.View()) return;
  // Free here also when save.cfg cannot be written: no slot offers a save
  // that is not there.
  SlotNames[slot] = FreeSlotName;
  WriteSlotNames();
}

std::array<std::int32_t, SaveValueCount> ReadSaveValues(int slot) {
  std::array<std::int32_t, SaveValueCount> values{};
  TextFile file;
  if (!file.OpenRead(SaveFileName(slot))) return values;
  for (int line = 1; line <= SaveValueCount; ++line) {
    const std::int32_t value = file.ReadNumber();
    values[static_cast<std::size_t>(line - 1)] = SixteenBit(line) ? Low16(value) : value;
  }
  return values;
}

bool SaveValuesSound(const std::array<std::int32_t, SaveValueCount>& values) {
  const auto inRange = [](std::int32_t v) { return v >= 1 && v <= 6; };
  return inRange(values[GameModeLine - 1]) && inRange(values[LevelSetLine - 1]);
}

void CheckSaveSlots() {
  if (!FileExists(SlotFile)) {
    const SharedFileUpdate update;
    // Another game may have made it meanwhile.
    if (!FileExists(SlotFile)) {
      SlotNames.Fill(ShortText<SlotNameLength>(FreeSlotName));
      WriteSlotNames();
      return;
    }
  }
  ReadSlotNames();
  for (int slot = 1; slot <= SlotCount; ++slot) {
    if (SlotFree(slot)) continue;
    const std::string file = SaveFileName(slot);
    // A save file there that cannot be read keeps its slot; it is not offered.
    if (CannotBeRead(file)) continue;
    // The save file is not deleted; the next save into the slot overwrites it.
    if (!FileExists(file) || !LevelFileOfSaveExists(ReadSaveValues(slot))) FreeSlotStillNamed(slot, SlotNames[slot]);
  }
}

bool SlotCanBeSaved(int slot) { return !CannotBeRead(SlotFile) && !CannotBeRead(SaveFileName(slot)); }

bool WriteSaveFile(int slot, std::string_view name) {
  // Neither the names nor a save the player cannot read now is written over.
  if (!SlotCanBeSaved(slot)) return false;
  const SharedFileUpdate update;
  ReadSlotNames();
  const ShortText<SlotNameLength> oldName = SlotNames[slot];
  // The slot is free while its file changes, so no game ever sees its name
  // with another game's save, nor the new name with the old save.
  if (!SetSlotLine(slot, FreeSlotName)) return false;
  Game.SavesLeft -= 1;

  std::string text;
  const auto line = [&text](std::int32_t value) {
    text += std::to_string(value);
    text += "\r\n";
  };
  line(Game.LevelNumber);
  line(Game.Speed);
  line(Game.SavesLeft);
  line(Game.GameMode);
  for (int p = 1; p <= PlayerSlots; ++p) {
    line(Game.Score[p]);
    line(Game.Lives[p]);
  }
  line(Game.LayerCount);
  line(Game.LevelSet);
  // The lines and their trailer reach the disk as one file; a save that did
  // not leaves the old one under its old name.
  const bool saved = WriteWithChecksum(SaveFileName(slot), text);
  SetSlotLine(slot, saved ? ShortText<SlotNameLength>(name) : oldName);
  return saved;
}

void LoadSaveFile(int slot) {
  const auto values = ReadSaveValues(slot);
  const auto value = [&values](int line) { return values[static_cast<std::size_t>(line - 1)]; };
  Game.LevelNumber = Low16(value(LevelLine));
  // A hand-edited speed outside the settings' range would give a step of a
  // minute or more: it takes the default, as in setup.cfg.
  Game.Speed = SpeedSetting.Checked(Low16(value(SpeedLine)));
  Game.SavesLeft = Low16(value(SavesLeftLine));
  Game.GameMode = Low16(value(GameModeLine));
  for (int p = 1; p <= PlayerSlots; ++p) {
    Game.Score[p] = value(ScoreLine(p));
    Game.Lives[p] = Low16(value(LivesLine(p)));
  }
  // Held to the layers there are, so a hand-edited count neither bars the
  // top ten nor stays for later games.
  Game.LayerCount = static_cast<std::int16_t>(std::clamp<int>(Low16(value(LayerCountLine)), 1, FieldLayers));
  Game.LevelSet = Low16(value(LevelSetLine));
  for (int p = 1; p <= PlayerSlots; ++p)
    if (Game.Lives[p] == 0) Game.PlayerOut[p] = 1;
  UpdateTickDelay();
  Game.GameLoaded = true;
  Game.SiegeMode = false;
}
