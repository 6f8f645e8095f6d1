// save.cfg and one save file from outside: the input up to the first
// "\n--save--\n" is save.cfg, the rest the save file of a slot picked by the
// input's bytes. The slots are checked as the game checks them, the load
// screen's panels are drawn in both views and must stay inside their boxes,
// and a slot the load screen offers is loaded through the main menu, its
// values checked and its first level looked up. A save written back out from
// what was loaded must read back the same with a valid trailer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "fuzz_support.h"
#include "menus/main_menu.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/program.h"
#include "playfield/field_geometry.h"
#include "playfield/level_files.h"
#include "results/high_scores.h"
#include "results/save_files.h"
#include "results/save_screens.h"

namespace {

constexpr std::string_view Separator = "\n--save--\n";

struct Box {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
// The two panels of the slot screens, bevels included.
constexpr std::array<Box, 2> Panels{{{10, 110, 220, 335}, {580, 110, 790, 335}}};

void CheckSlotNames() {
  for (int slot = 1; slot <= SlotCount; ++slot) {
    const std::string_view name = SlotNames[slot].View();
    Require(name.size() <= SlotNameLength, "a slot name is at most 20 characters");
    Require(name.find('\n') == std::string_view::npos && name.find('\x1A') == std::string_view::npos,
            "a slot name holds no line feed or 26");
  }
}

// What CheckSaveSlots keeps: a save file whose first level file is there.
bool SaveUsable(int slot) {
  if (!FileExists(SaveFileName(slot))) return false;
  const auto values = ReadSaveValues(slot);
  const std::int32_t set = values[SaveValueCount - 1];
  return set >= 1 && set <= 6 && FileExists(LevelFileName(std::to_string(values[0]), SetLetter(set)));
}

// ShowSlotInfo over the slot screen must draw inside the two panels only.
void DrawPanels(int slot, bool topView) {
  Game.TopView = topView;
  ResetGraphics();
  DrawSlotScreen();
  const ScreenBuffer before = ScreenPixels();
  ShowSlotInfo(slot);
  const ScreenBuffer& after = ScreenPixels();
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const auto i = static_cast<std::size_t>(y * ScreenWidth + x);
      if (before[i] != after[i])
        Require(std::any_of(Panels.begin(), Panels.end(), [&](const Box& b) { return b.Holds(x, y); }),
                "the slot panels draw inside their boxes");
    }
  Game.TopView = false;
}

void CheckLoaded() {
  Require(Game.GameMode >= 1 && Game.GameMode <= 6, "a loaded game mode is 1..6");
  Require(Game.LevelSet >= 1 && Game.LevelSet <= 6, "a loaded level set is 1..6");
  Require(Game.PlayerCount >= 1 && Game.PlayerCount <= PlayerSlots, "a loaded game has 1..3 players");
  Require(!Game.SiegeMode || Game.GameMode > 3, "siege only in modes 4..6");
  Require(Game.TickDelay == static_cast<std::uint16_t>(Game.Speed * 15), "TickDelay is Speed x 15");
  Require(LayersInPlay() >= 1 && LayersInPlay() <= FieldLayers, "layers in play 1..5");
}

// The running game saved into the slot must read back the same.
void CheckWrittenBack(int slot) {
  const GameState loaded = Game;
  WriteSaveFile(slot, "Tallennus");
  Require(ChecksumValid(SaveFileName(slot)), "a written save has a valid trailer");
  Game.Lives.Fill(0);
  Game.Score.Fill(0);
  LoadSaveFile(slot);
  Require(Game.LevelNumber == loaded.LevelNumber && Game.Speed == loaded.Speed &&
              Game.SavesLeft == static_cast<std::int16_t>(loaded.SavesLeft - 1) && Game.GameMode == loaded.GameMode &&
              Game.LayerCount == loaded.LayerCount && Game.LevelSet == loaded.LevelSet,
          "a written save reads back the same values");
  for (int p = 1; p <= PlayerSlots; ++p)
    Require(Game.Score[p] == loaded.Score[p] && Game.Lives[p] == loaded.Lives[p],
            "a written save reads back the same scores and lives");
}

// Levels 1, 2, 3 and 7 of every set in the game directory, walls round the
// edge, so a save of those levels is kept and one of 4..6 finds level 7.
void WriteLevels() {
  std::string walls;
  for (int i = 0; i < 69 * 16 * 5; ++i) walls += i % 69 == 0 ? "1\r\n" : "0\r\n";
  for (const char* set : {"a", "b", "c", "d", "e", "o"})
    for (const char* level : {"1", "2", "3", "7"}) WriteScratchFile(LevelFileName(level, set), walls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find(Separator);
  const std::string_view cfg = input.substr(0, cut);
  const std::string_view save = cut == std::string_view::npos ? std::string_view() : input.substr(cut + Separator.size());
  const int slot = static_cast<int>(InputHash(data, size) % SlotCount) + 1;

  for (int s = 1; s <= SlotCount; ++s) std::filesystem::remove(ScratchDir() / SaveFileName(s));
  WriteScratchFile(SlotFile, cfg);
  if (cut != std::string_view::npos) WriteScratchFile(SaveFileName(slot), save);
  static const bool levelsWritten = (WriteLevels(), true);
  (void)levelsWritten;
  StartFresh();

  ReadSlotNames();
  CheckSlotNames();
  const bool named = !SlotFree(slot);
  const bool usable = SaveUsable(slot);
  CheckSaveSlots();
  CheckSlotNames();
  for (int s = 1; s <= SlotCount; ++s)
    Require(SlotFree(s) || (s == slot && named && usable), "a slot is kept only when its save file passes");
  const bool offered = !SlotFree(slot) && ChecksumValid(SaveFileName(slot)) && SaveValuesSound(ReadSaveValues(slot));

  if (!SlotFree(slot)) {
    DrawPanels(slot, false);
    DrawPanels(slot, true);
  }

  // The main menu's "Lataa peli", the cursor down to the slot and Enter.
  std::string script;
  for (int i = 1; i < 5; ++i) script += "key Down\n";
  script += "key Enter\n";
  for (int i = 0; i < slot; ++i) script += "key Down\n";
  script += "key Enter\n";
  StartFresh(script);
  InitSettings();  // the defaults, as at start-up without a setup.cfg
  try {
    MainMenu();
  } catch (const ScriptEnded&) {
  }
  CheckSlotNames();
  Require(Game.GameLoaded == offered, "the load screen loads the slot exactly when it is offered");
  if (Game.GameLoaded) {
    CheckLoaded();
    FindAndLoadLevel();
    Require(Game.LevelNumber >= 0 && Game.LevelNumber <= 999, "the level found is 0..999");
    Require(Game.LevelsMissing == (Game.LevelNumber == 0), "no level found means the levels are missing");
    if (!Game.LevelsMissing) CheckWrittenBack(slot);
  }
  return 0;
}
