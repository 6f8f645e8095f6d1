// How worms can move through a level, for the level tool's checks and
// figures: a worm is a head cell and a direction; at each step it goes on,
// turns a quarter (never straight back) or changes layer, by the game's own
// edge and layer rules. Its body is left out: a worm that cannot turn back
// in a corridor one cell wide is what the model catches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "playfield/level_format.h"

// The rules a level is played under.
struct Rules {
  int layers = FieldLayers;
  bool wrap = true;  // edges that wrap; false: edges that kill
  bool jump = true;  // the layer jump
  friend auto operator<=>(const Rules&, const Rules&) = default;
};

// Every rule setting the tool judges a level under: 1..5 layers, both edge
// rules, with and without the layer jump.
std::vector<Rules> AllRules();

// The four directions: right, left, down, up. Direction d ^ 1 is its reverse.
inline constexpr std::array<std::array<int, 2>, 4> Directions{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
int DirectionOf(int stepX, int stepY);  // -1 for no direction

// A state: cell index (Level::Index) * 4 + direction.
inline constexpr int States = FieldCells * 4;
inline constexpr int Unreached = -1;

class LevelMoves {
 public:
  LevelMoves(const Level& level, const Rules& rules);
  // Steps from the start to every state; Unreached where the worm cannot get.
  std::vector<int> Distances(const StartRecord& start) const;
  // The states from which a worm can go on moving for ever.
  const std::vector<bool>& Lasting() const { return lasting_; }
  // Whether food can land in the cell: empty and in a layer in play.
  bool FoodCell(std::size_t cell) const;
  const Rules& rules() const { return rules_; }

 private:
  const Level& level_;
  Rules rules_;
  std::vector<std::array<int, 5>> next_;  // the states one step on; -1 where the worm dies
  std::vector<bool> lasting_;
};

// Reached cells from state distances: the fewest steps to each cell, or Unreached.
std::vector<int> CellDistances(const std::vector<int>& stateDistances);

// The cells of a start as the game plays it under the rules.
StartRecord PlayedStart(const StartRecord& start, const Rules& rules);

// Cells straight ahead of a start before its first wall or, with killing
// edges, the edge; counted up to the length of its row or column.
int Runway(const Level& level, const StartRecord& start, const Rules& rules);

// A connected group of cells, named by its layers, columns, rows and size.
struct Region {
  int cells = 0;
  int layerLow = FieldLayers, layerHigh = -1, columnLow = FieldColumns + 1, columnHigh = 0, rowLow = FieldRows + 1, rowHigh = 0;
  std::string Name() const;
};
// The regions of the cells marked, joined across rows, columns and layers.
std::vector<Region> Regions(const std::vector<bool>& marked);
