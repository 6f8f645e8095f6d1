#include "results/save_files.h"

#include "platform/machine/text_file.h"
#include "playfield/level_files.h"
#include "results/high_scores.h"

OneBased<ShortText<SlotNameLength>, SlotCount> SlotNames{};

namespace {

// Lines of a save file, counted from 1.
enum SaveLine {
  LevelLine = 1, SpeedLine, SavesLeftLine, GameModeLine,
  Score1Line, Lives1Line, Score2Line, Lives2Line, Score3Line, Lives3Line,
  LayerCountLine, LevelSetLine
};

// Every field of a save but the scores is 16-bit.
bool SixteenBit(int line) { return line != Score1Line && line != Score2Line && line != Score3Line; }

std::int16_t Low16(std::int32_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

void FreeSlot(int slot) {
  SlotNames[slot] = FreeSlotName;
  WriteSlotNames();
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

void WriteSlotNames() {
  TextFile file;
  if (!file.Create(SlotFile)) return;  // a write error is not reported
  for (const auto& name : SlotNames) {
    file.Write(name);
    file.WriteLineEnd();
  }
  file.Close();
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
    SlotNames.Fill(ShortText<SlotNameLength>(FreeSlotName));
    WriteSlotNames();
    return;
  }
  ReadSlotNames();
  for (int slot = 1; slot <= SlotCount; ++slot) {
    if (SlotFree(slot)) continue;
    // The save file is not deleted; the next save into the slot overwrites it.
    if (!FileExists(SaveFileName(slot)) || !LevelFileOfSaveExists(ReadSaveValues(slot))) FreeSlot(slot);
  }
}

void WriteSaveFile(int slot, std::string_view name) {
  SlotNames[slot] = name;
  WriteSlotNames();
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
  // The lines and their trailer reach the disk as one file.
  WriteWithChecksum(SaveFileName(slot), text);
}

void LoadSaveFile(int slot) {
  const auto values = ReadSaveValues(slot);
  const auto value = [&values](int line) { return values[static_cast<std::size_t>(line - 1)]; };
  Game.LevelNumber = Low16(value(LevelLine));
  Game.Speed = Low16(value(SpeedLine));
  Game.SavesLeft = Low16(value(SavesLeftLine));
  Game.GameMode = Low16(value(GameModeLine));
  Game.Score[1] = value(Score1Line);
  Game.Lives[1] = Low16(value(Lives1Line));
  Game.Score[2] = value(Score2Line);
  Game.Lives[2] = Low16(value(Lives2Line));
  Game.Score[3] = value(Score3Line);
  Game.Lives[3] = Low16(value(Lives3Line));
  Game.LayerCount = Low16(value(LayerCountLine));
  Game.LevelSet = Low16(value(LevelSetLine));
  for (int p = 1; p <= PlayerSlots; ++p)
    if (Game.Lives[p] == 0) Game.PlayerOut[p] = 1;
  Game.TickDelay = static_cast<std::uint16_t>(Game.Speed * 15);
  Game.GameLoaded = true;
  Game.SiegeMode = false;
}
