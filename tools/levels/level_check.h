// Reading maps and level files for the level tool, and judging a level by
// the game's own reader and movement rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level_map.h"
#include "platform/machine/graphics.h"

// One thing wrong: where (a line and column of a map, a layer, row and column
// of the field, a worm, or empty for the whole file) and what. A warning
// does not fail a check unless the check is strict.
struct Problem {
  std::string place;
  std::string what;
  bool warning = false;
};

// Steps in which no worm left unsteered may run into another worm's way.
inline constexpr int UnsteeredSteps = 15;
// Empty cells a worm needs ahead of it, its start cell included.
inline constexpr int RunwayNeeded = 6;
// The runway every start should have, so that no player starts in a hurry.
inline constexpr int RunwayWanted = 10;
// Empty cells every layer needs so that food has room.
inline constexpr int FoodRoom = 100;
// How far apart the players' reach and mean path to the food may be, in percent.
inline constexpr int FairPercent = 15;
// A worm that reaches less than this share of the food cells (percent) is shut in.
inline constexpr int ShutInPercent = 50;
// Wall colours this close to a worm's or the food's (RGB distance, 6-bit
// components) look like them.
inline constexpr double LookAlikeDistance = 12.0;
// The least contrast a wall colour needs against the field base.
inline constexpr double ContrastWanted = 1.5;

struct ReadResult {
  std::optional<Level> level;  // the level as the game reads it
  std::vector<Problem> problems;
  std::string name;  // a map's name line, without its "# "
};

// A map (a name ending in .map) or a level file, read as the game reads it;
// problems of the file itself (not a number, too short, too large, binary).
ReadResult ReadLevelInput(const std::filesystem::path& file);
// Whether the level suits play: starts, runways, room for food, reach from
// every start and the colours of its walls, for every number of layers in
// play, with both edge rules and with and without the layer jump. A finding
// under several rule settings is told once, with the settings it holds for.
std::vector<Problem> CheckLevel(const Level& level);
// Warnings about a map's names: its name line, and the level file it builds,
// which the game looks for only as taso<N><letter>.dat.
std::vector<Problem> NameProblems(const std::filesystem::path& map, const ReadResult& read);
// The default palette of the game, as it draws the field.
const Palette& GameColours();
