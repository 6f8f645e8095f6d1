// The table of the ten best scores of normal games, kept in pisteet.dat with
// a checksum trailer, and the trailer's two routines, which the save files
// use too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/game_state.h"

inline constexpr int HighScoreEntries = 10;
inline constexpr std::size_t HighScoreNameLength = 40;
// Every access to the table goes through this one name: names match without
// regard to case, so PISTEET.dat and pisteet.dat are this file too.
inline constexpr std::string_view HighScoreFile = "pisteet.dat";
// The two names of the default table, taking turns from the top.
inline constexpr std::string_view DefaultHighScoreNames[2] = {"Mato-Matti", "Kiemura-Kaisa"};

struct HighScoreEntry {
  ShortText<HighScoreNameLength> Name;
  std::int32_t Score = 0;
};
extern OneBased<HighScoreEntry, HighScoreEntries> HighScoreTable;

// The decimal sum of the bytes before a Ctrl-Z (or of all of them).
std::int32_t ByteSum(std::string_view bytes);
// True when the file's last line equals the running byte sum at some byte.
bool ChecksumValid(std::string_view name);
// Writes the bytes and their checksum trailer as one whole file; false when
// they did not reach it (a write error is not shown to the player).
bool WriteWithChecksum(std::string_view name, std::string_view body);

// Shows the "TOP TEN" screen, enters every player of the game whose score
// qualifies (with name entry), rewrites the table and waits for a key.
void ShowHighScores();
// The table's box, title and ten rows over the current screen.
void DrawTopTen();
