// Files of the results tests, made the way the game must write them: CR LF
// lines and, for the checked ones, the decimal sum of every byte before the
// trailer, with no line end after it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/game_files.h"

inline std::string WithTrailer(const std::string& body) {
  std::uint32_t sum = 0;
  for (const unsigned char c : body) sum += c;
  return body + std::to_string(sum);
}

// A high-score file of the given entries and its trailer.
inline std::string TableFile(const std::vector<std::pair<std::string, int>>& entries) {
  std::string body;
  for (const auto& [name, score] : entries) body += name + "\r\n" + std::to_string(score) + "\r\n";
  return WithTrailer(body);
}

// The first ten entries of the default table.
inline std::vector<std::pair<std::string, int>> FreshTopTen() {
  std::vector<std::pair<std::string, int>> entries;
  for (int i = 1; i <= 5; ++i) {
    entries.emplace_back("Mato-Matti", 1000 - i);
    entries.emplace_back("Kiemura-Kaisa", 1000 - i);
  }
  return entries;
}

// A save file of twelve values and its trailer.
inline std::string SaveFile(const std::vector<int>& values) {
  std::string body;
  for (const int v : values) body += std::to_string(v) + "\r\n";
  return WithTrailer(body);
}

// An empty level whose worms start on layer 0, with one wall cell of the given colour.
inline std::string WallLevel(int column, int row, int colour) {
  return LevelFile({{column, row, 0, colour}}, {{{30, 8, 0, 1, 0}, {30, 10, 0, 1, 0}, {30, 12, 0, 1, 0}}});
}
