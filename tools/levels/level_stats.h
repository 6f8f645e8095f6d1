// The figures that make a level hard, and copies between levels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_moves.h"

// Openness counts up to this distance from a wall.
inline constexpr int OpennessCap = 10;
// Mean paths count up to this many steps towards the difficulty.
inline constexpr int PathCap = 100;

struct LevelFigures {
  int layers = 0;
  int walledLayers = 0;    // layers in play with at least one wall
  int foodCells = 0;
  double openness = 0;     // mean distance from a food cell to the nearest wall of its layer, up to OpennessCap
  double corridors = 0;    // share of the food cells in corridors one cell wide
  double wallLandings = 0; // share of the layer changes from a food cell that land in a wall
  std::array<double, PlayerSlots> meanPath{};  // mean fewest steps from each start to the food cells it reaches
  std::array<int, PlayerSlots> runway{};
  // 0 (an open field) to 100: 50 % closeness (1 - openness / OpennessCap),
  // 20 % corridors, 15 % wall landings, 15 % the starts' mean path (up to
  // PathCap steps).
  double difficulty = 0;
};

// The figures under the game's default rules (wrapping edges, the layer
// jump) with the given number of layers in play.
LevelFigures Figures(const Level& level, int layers);

// Layers of different levels that are copies of each other: the same walls,
// shifted within the field or mirrored, or nearly so (at most a tenth of
// their walls apart). Layers without walls are no copies.
struct NamedLevel {
  std::string name;
  Level level;
};
std::vector<std::string> Copies(const std::vector<NamedLevel>& levels);
