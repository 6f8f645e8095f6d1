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

// How much the layers matter in a level, layer by layer.
// The split share of a layer is 1 - sum(s_i^2) / (sum s_i)^2 over the sizes
// s_i of its regions of empty cells joined in the plane (4-neighbours, edges
// wrapping): the share of pairs of its empty cells that no way within the
// layer joins (0 for a layer without empty cells).
// The layer shortcut of a layer is the mean, over sampled pairs of its empty
// cells joined within it, of the fewest steps within the layer divided by the
// fewest steps when a step may also change layer as a worm does (one cell in
// the plane and one layer, the layer jump on), at five layers. The pairs: for
// layer z a std::mt19937 seeded with ShortcutSeed + z draws ShortcutSources
// cells (each draw % the layer's empty cells, in row-major order), and for
// each of them ShortcutTargets cells the same way; a pair of one cell, or one
// not joined within the layer, is left out. 1 when no pair is left.
inline constexpr unsigned ShortcutSeed = 24;
inline constexpr int ShortcutSources = 24;
inline constexpr int ShortcutTargets = 24;
// Depth matters in a level when some layer is split at least this much, or
// its shortcut is at least this.
inline constexpr double DepthSplit = 0.1;
inline constexpr double DepthShortcut = 1.3;

struct DepthFigures {
  std::array<double, FieldLayers> split{};
  std::array<double, FieldLayers> shortcut{};
  double MostSplit() const;
  double LongestShortcut() const;
  bool DepthMatters() const { return MostSplit() >= DepthSplit || LongestShortcut() >= DepthShortcut; }
};
DepthFigures Depth(const Level& level);

// Layers of different levels that are copies of each other: the same walls,
// shifted within the field or mirrored, or nearly so (at most a tenth of
// their walls apart). Layers without walls are no copies.
struct NamedLevel {
  std::string name;
  Level level;
};
std::vector<std::string> Copies(const std::vector<NamedLevel>& levels);
