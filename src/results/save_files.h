// The five save slots: their names in save.cfg and one saved game each in
// save.001 .. save.005, twelve numbers and a checksum trailer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game_state.h"

inline constexpr int SlotCount = 5;
inline constexpr std::size_t SlotNameLength = 20;
inline constexpr std::string_view SlotFile = "save.cfg";
inline constexpr std::string_view FreeSlotName = "vapaa";  // exactly this marks a free slot
inline constexpr int SaveValueCount = 12;

extern OneBased<ShortText<SlotNameLength>, SlotCount> SlotNames;

// save.00N.
std::string SaveFileName(int slot);
bool SlotFree(int slot);
// The five names from save.cfg: each line's first 20 characters, a missing
// line an empty name.
void ReadSlotNames();
// save.cfg written anew from SlotNames; false when that failed.
bool WriteSlotNames();
// Frees the slot in save.cfg (read again first) if it still has that name:
// another game in the same directory may have saved into it meanwhile.
void FreeSlotStillNamed(int slot, ShortText<SlotNameLength> name);
// The twelve values of a save file by the number rule, low 16 bits for every
// 16-bit field; zeros for a file that cannot be read.
std::array<std::int32_t, SaveValueCount> ReadSaveValues(int slot);
// A game mode and a level set inside 1..6, the only ones the game writes.
bool SaveValuesSound(const std::array<std::int32_t, SaveValueCount>& values);

// Creates save.cfg with five free slots when it is missing; frees every slot
// whose save file, or the level file that save would start with, is missing.
// A save file that is there but cannot be read keeps its slot.
void CheckSaveSlots();
// Neither save.cfg nor the slot's save file is there unreadable.
bool SlotCanBeSaved(int slot);
// Names slot N, counts the save and writes the running game into its file;
// false, with nothing changed, when the slot cannot be saved.
bool WriteSaveFile(int slot, std::string_view name);
// Takes the saved game of slot N into the game state and sets GameLoaded.
void LoadSaveFile(int slot);
