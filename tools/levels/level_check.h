// Reading maps and level files for the level tool, and judging a level by
// the game's own reader and movement rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level_map.h"

// One thing wrong: where (a line and column of a map, a layer, row and column
// of the field, a worm, or empty for the whole file) and what.
struct Problem {
  std::string place;
  std::string what;
};

// Empty cells a worm needs ahead of it, its start cell included.
inline constexpr int Runway = 6;
// Empty cells every layer needs so that food has room.
inline constexpr int FoodRoom = 100;
// Share of the empty cells of the layers in play that player 1 must reach, in percent.
inline constexpr int ReachablePercent = 95;

struct ReadResult {
  std::optional<Level> level;  // the level as the game reads it
  std::vector<Problem> problems;
};

// A map (a name ending in .map) or a level file, read as the game reads it;
// problems of the file itself (not a number, too short, too large, binary).
ReadResult ReadLevelInput(const std::filesystem::path& file);
// Whether the level suits play: starts, runways, room for food, reach and
// the colours of its walls. Judged by loading its level file with the game's
// own reader for every number of layers in play.
std::vector<Problem> CheckLevel(const Level& level);
