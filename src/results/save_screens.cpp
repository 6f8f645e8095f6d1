/*
 * Runs the save and load screens as one key loop over a column of five slots and a leave row. Both
 * screens let CheckSaveSlots settle the slots first, then draw the frame and read SlotNames anew
 * before showing them. RunKeyLoop moves the shared SlotCursor and ends a visit through
 * EnterSlotName, LoadSaveFile, the leave row or Esc. ShowSlotInfo reads the save under the cursor
 * and hands its level to DrawSlotPreview, which loads it into the global Game and draws it from
 * there, so the field held before is not kept.
 */
#include "results/save_screens.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/game_state.h"
#include "menus/menu_screen.h"
#include "platform/machine/cp437.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/text_file.h"
#include "playfield/bevel_box.h"
#include "playfield/level_files.h"
#include "results/high_scores.h"
#include "results/name_typing.h"
#include "results/save_files.h"

namespace {

constexpr int LeaveRow = 6;  // "POISTU" under the five slots
constexpr int NameX = 320;
constexpr int NameColour = 0, TypingColour = 12, LeaveColour = 6;
// A panel value keeps to the band that moving the cursor clears.
constexpr std::size_t PanelValueLength = 10;

enum class SlotScreen { Save, Load };

// The row under the cursor: 1..5 a slot, 6 "POISTU".
int SlotCursor = LeaveRow;

int NameY(int slot) { return 60 * slot + 65; }

void DrawSlotNames() {
  SetColor(NameColour);
  for (int slot = 1; slot <= SlotCount; ++slot) OutTextXY(NameX, NameY(slot), SlotNames[slot]);
}

void ClearPanels() {
  SetColor(BevelFillColour);
  for (int y = 123; y <= 305; ++y) {
    Line(600, y, 780, y);
    Line(20, y, 200, y);
  }
}

void ClearNameArea(int slot) {
  SetColor(BevelFillColour);
  for (int y = 60 * slot + 63; y <= 60 * slot + 72; ++y) Line(NameX, y, 500, y);
}

void DrawTypedName(int slot, const std::string& name) {
  ClearNameArea(slot);
  SetColor(TypingColour);
  OutTextXY(NameX, NameY(slot), name + "_");
}

// The name of slot m typed anew. Enter saves under it (an empty name too) and
// gives true; Esc brings the old name back and gives false.
bool EnterSlotName(int slot) {
  const ShortText<SlotNameLength> oldName = SlotNames[slot];
  std::string name;
  DrawTypedName(slot, name);
  for (;;) {
    const std::uint8_t key = ReadKey();
    if (key == Key::Enter) break;
    TypeIntoName(name, key, name.size() < SlotNameLength);  // Esc too: the old name comes back below
    DrawTypedName(slot, name);
    if (key == Key::Esc) {
      SlotNames[slot] = oldName;
      DrawMenuButtons(SlotCount);
      DrawSlotNames();
      return false;
    }
  }
  // A slot that cannot be saved keeps its old name.
  if (!WriteSaveFile(slot, name)) SlotNames[slot] = oldName;
  return true;
}

void RunKeyLoop(SlotScreen screen) {
  for (;;) {
    const std::uint8_t key = ReadKey();
    bool chosen = false;
    if (key == Key::Down || key == Key::Up) {
      ClearPanels();
      // Colour 0 wipes the frame from the old row, so this must come before SlotCursor changes;
      // the new row gets its frame at the end of the loop.
      DrawSelectionFrame(SlotCursor, 0);
      if (key == Key::Down) SlotCursor = SlotCursor == LeaveRow ? 1 : SlotCursor + 1;
      else SlotCursor = SlotCursor == 1 ? LeaveRow : SlotCursor - 1;
      if (SlotCursor <= SlotCount && !SlotFree(SlotCursor)) ShowSlotInfo(SlotCursor);
    } else if (key == Key::Enter || key == Key::Left || key == Key::Right) {
      if (SlotCursor == LeaveRow) {
        chosen = true;
      } else if (screen == SlotScreen::Save) {
        // Esc during typing gives false, and key here still holds the Enter or arrow that began
        // it, so the loop goes on instead of leaving the screen.
        chosen = EnterSlotName(SlotCursor);
      } else if (!SlotFree(SlotCursor) && !CannotBeRead(SaveFileName(SlotCursor))) {
        LoadSaveFile(SlotCursor);
        chosen = true;
      }
    }
    DrawSelectionFrame(SlotCursor, SelectionColour);
    if (chosen || key == Key::Esc) return;
  }
}

// The texts both screens draw over the frame, under the title.
void DrawSlotTexts() {
  HelpLine(BevelFillColour);
  SetColor(LeaveColour);
  OutTextXY(350, 425, "   POISTU");
  DrawSlotNames();
}

void DrawTitle(int x, std::string_view title) {
  SetColor(BevelFillColour);
  OutTextXY(x, 1, title);
}

std::string_view SetName(int levelSet) {
  static constexpr std::array<std::string_view, 6> names{"A", "B", "C", "D", "E", "OMAT"};
  // A set outside 1..6 (only a hand edit makes one) has no name.
  if (levelSet < 1 || levelSet > 6) return "";
  return names[static_cast<std::size_t>(levelSet - 1)];
}

}  // namespace

void DrawSlotScreen() {
  ClearDevice();
  SetTextStyle(TriplexFont, HorizDir, 8);
  // The frame goes to LeaveRow, not to SlotCursor, so both screens set SlotCursor to LeaveRow as
  // well; otherwise the first arrow key would wipe the wrong row.
  DrawSelectionFrame(LeaveRow, SelectionColour);
  DrawMenuButtons(LeaveRow);
  DrawBevelBox(10, 110, 220, 335);
  DrawBevelBox(580, 110, 790, 335);
}

void SaveGameScreen() {
  CheckSaveSlots();
  SlotCursor = LeaveRow;
  DrawSlotScreen();
  DrawTitle(149, "Tallenna peli");
  ReadSlotNames();
  DrawSlotTexts();
  RunKeyLoop(SlotScreen::Save);
  ClearDevice();
}

void LoadGameScreen() {
  CheckSaveSlots();
  ReadSlotNames();
  // A damaged save, or one with a game mode or level set the game never
  // writes, is not offered: its slot is freed.
  for (int slot = 1; slot <= SlotCount; ++slot) {
    // Skipped before the checksum test, so that a file that is there but unreadable keeps its
    // slot.
    if (SlotFree(slot) || CannotBeRead(SaveFileName(slot))) continue;
    if (ChecksumValid(SaveFileName(slot)) && SaveValuesSound(ReadSaveValues(slot))) continue;
    FreeSlotStillNamed(slot, SlotNames[slot]);
  }
  SlotCursor = LeaveRow;
  DrawSlotScreen();
  DrawTitle(209, "Lataa peli");
  ReadSlotNames();
  DrawSlotTexts();
  RunKeyLoop(SlotScreen::Load);
  ClearDevice();
}

void ShowSlotInfo(int slot) {
  std::array<std::string, 10> lines;
  int layerCount = 0, levelSet = 0;
  {
    // In a block of its own, so that file is gone before ReadSaveValues reads the same save again.
    TextFile file;
    file.OpenRead(SaveFileName(slot));
    for (auto& line : lines) line = file.ReadLine();
    layerCount = static_cast<std::int16_t>(file.ReadNumber());
    levelSet = static_cast<std::int16_t>(file.ReadNumber());
  }
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(0);

  // The fourth value is the game mode, and modes 4..6 are played by 1..3 players: mode 5 gives 2,
  // which shows the P2 rows but not the P3 rows.
  const int mode = ReadSaveValues(slot)[3];
  const int players = mode >= 4 && mode <= 6 ? mode - 3 : mode;
  struct Row {
    const char* label;
    std::string value;
    bool shown;
  };
  const std::array<Row, 11> rows{{{"Tasot     :", std::string(SetName(levelSet)), true},
                                  {"Taso      :", lines[0], true},
                                  {"Nopeus    :", lines[1], true},
                                  {"Savekerta :", lines[2], true},
                                  {"Pelaajia  :", std::to_string(players), true},
                                  {"P1 pisteet:", lines[4], true},
                                  {"P1 elämät :", lines[5], true},
                                  {"P2 pisteet:", lines[6], players == 2 || players == 3},
                                  {"P2 elämät :", lines[7], players == 2 || players == 3},
                                  {"P3 pisteet:", lines[8], players == 3},
                                  {"P3 elämät :", lines[9], players == 3}}};
  int y = 135;
  for (const auto& row : rows) {
    if (row.shown) {
      OutTextXY(610, y, Cp437(row.label));
      // Ten characters of 8 pixels from 700 end at 779, inside what ClearPanels wipes.
      OutTextXY(700, y, row.value.substr(0, PanelValueLength));
    }
    // Hidden rows still take their 15 pixels, so row i stays at 135 + 15 * i, the last at 285.
    y += 15;
  }
  DrawSlotPreview(lines[0], layerCount, levelSet);
}

void DrawSlotPreview(std::string_view levelText, int layerCount, int levelSet) {
  // A set outside 1..6 names no level: no preview.
  if (levelSet < 1 || levelSet > 6) return;
  // LoadLevel gets only the number text, so the set must be in Game before the call.
  Game.LevelSetLetter = SetLetter(levelSet);
  LoadLevel(levelText);
  // The count comes from the save file: the clamp keeps z inside Field, and a negative count draws
  // nothing.
  const int layers = std::clamp(layerCount, 0, FieldLayers);
  for (int z = 0; z < layers; ++z) {
    for (int y = 1; y <= FieldRows; ++y) {
      for (int x = 1; x <= FieldColumns; ++x) {
        const std::uint8_t cell = Game.Field[x][y][static_cast<std::size_t>(z)];
        SetColor(cell == EmptyCell ? 255 : cell);
        const int row = 20 * z + y + 165;
        // A cell is two pixels wide and one high; the side view shifts each row two pixels left of
        // the one above. Cell (20, 5) of layer 0 lies at y 170, with x 86 in the side view and 84
        // from above.
        const int left = Game.TopView ? 2 * x + 44 : 2 * x - 2 * y + 56;
        Line(left, row, left + 1, row);
      }
    }
  }
}
