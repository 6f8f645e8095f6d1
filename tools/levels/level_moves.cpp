/*
 * Works out where a worm can go among a level's walls under one set of rules. A state is a cell
 * and a direction, numbered cell * 4 + direction, and the constructor links each state to those
 * one step later. Distances walks these links from a start, and CellDistances brings the result
 * down to cells. Runway and Regions need no links: one steps straight ahead on the level, the
 * other groups marked cells into connected blocks. Only walls and edges count here, not the worm's
 * own body.
 */
#include "level_moves.h"

#include <algorithm>
#include <deque>

#include "core/worm_moves.h"

namespace {

// The reverse of Level::Index, with column and row from 1 and the layer from 0. Index 1175 is
// column 3 (1175 % 69 = 2), row 2 (71 / 69 = 1) of layer 1.
RingCell CellOf(std::size_t index) {
  const int i = static_cast<int>(index);
  const int layerCells = FieldColumns * FieldRows;
  return {i % FieldColumns + 1, (i % layerCells) / FieldColumns + 1, i / layerCells};
}

std::string Span(const char* one, const char* many, int low, int high) {
  return low == high ? std::string(one) + " " + std::to_string(low)
                     : std::string(many) + " " + std::to_string(low) + "\u2013" + std::to_string(high);
}

}  // namespace

// Every combination of layers in play, edge rule and layer jump: 5 x 2 x 2 = 20 sets.
std::vector<Rules> AllRules() {
  std::vector<Rules> all;
  for (int layers = 1; layers <= FieldLayers; ++layers)
    for (const bool wrap : {true, false})
      for (const bool jump : {true, false}) all.push_back({layers, wrap, jump});
  return all;
}

// Gives -1 for a step that is none of the four directions, such as standing still; Distances then
// reaches nothing.
int DirectionOf(int stepX, int stepY) {
  for (std::size_t d = 0; d < Directions.size(); ++d)
    if (Directions[d][0] == stepX && Directions[d][1] == stepY) return static_cast<int>(d);
  return -1;
}

// Builds the links forwards in next_ and backwards in from, then uses the backward ones to find
// the states a worm cannot survive in.
LevelMoves::LevelMoves(const Level& level, const Rules& rules)
    : level_(level), rules_(rules), next_(States), lasting_(States, false) {
  std::vector<std::vector<int>> from(States);
  std::vector<int> ways(States, 0);
  for (std::size_t cell = 0; cell < static_cast<std::size_t>(FieldCells); ++cell) {
    const RingCell at = CellOf(cell);
    const bool inPlay = at.layer < rules.layers && level.cells[cell] == EmptyCell;
    for (int d = 0; d < 4; ++d) {
      const std::size_t state = cell * 4 + static_cast<std::size_t>(d);
      auto& next = next_[state];
      // Each slot belongs to one key, and -1 means that the key leads nowhere. States in walls or
      // outside the layers in play keep five times -1.
      next.fill(-1);
      if (!inPlay) continue;
      // No key, the two quarter turns, then the two layer keys.
      const std::array<std::array<int, 2>, 5> keys{{{d, 0}, {d < 2 ? 2 : 0, 0}, {d < 2 ? 3 : 1, 0}, {d, -1}, {d, 1}}};
      // Directions 0 and 1 lie on one axis, 2 and 3 on the other, so the turns from 0 are 2 and 3,
      // and those from 3 are 0 and 1. Turning straight back is no choice.
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto [dir, layerKey] = keys[k];
        const auto& [dx, dy] = Directions[static_cast<std::size_t>(dir)];
        const int layer = HeldLayer(at.layer + layerKey, rules.layers, rules.jump);
        const NextHead head = NextHeadCell(at, dx, dy, layer, rules.wrap, rules.layers);
        if (head.hitEdge) continue;
        const std::size_t to = Level::Index(head.cell.column, head.cell.row, head.cell.layer);
        if (level.cells[to] != EmptyCell) continue;
        const int target = static_cast<int>(to * 4) + dir;
        // Two keys can lead to the same state; it is kept once, under the first key, so that ways
        // counts different next states.
        if (std::find(next.begin(), next.end(), target) != next.end()) continue;
        next[k] = target;
        from[static_cast<std::size_t>(target)].push_back(static_cast<int>(state));
        ++ways[state];
      }
    }
  }
  // States without a way on are lost, and so are those whose every way leads
  // to a lost one; what is left can go on for ever.
  std::vector<bool> lost(States, false);
  std::vector<int> todo;
  // Walls and cells out of play have no ways either, so they start out as lost too.
  for (std::size_t s = 0; s < static_cast<std::size_t>(States); ++s)
    if (ways[s] == 0) lost[s] = true, todo.push_back(static_cast<int>(s));
  while (!todo.empty()) {
    const int s = todo.back();
    todo.pop_back();
    // A lost state takes one way from each state that leads to it. One with two ways goes from 2
    // to 1 and is lost only when the second goes too. Each state enters the list at most once, so
    // the loop ends.
    for (const int p : from[static_cast<std::size_t>(s)])
      if (!lost[static_cast<std::size_t>(p)] && --ways[static_cast<std::size_t>(p)] == 0)
        lost[static_cast<std::size_t>(p)] = true, todo.push_back(p);
  }
  for (std::size_t s = 0; s < static_cast<std::size_t>(States); ++s) lasting_[s] = !lost[s];
}

bool LevelMoves::FoodCell(std::size_t cell) const {
  return level_.cells[cell] == EmptyCell && CellOf(cell).layer < rules_.layers;
}

// Steps from the start to every state, searched breadth first. If the start is in a wall or has no
// valid direction, everything stays Unreached.
std::vector<int> LevelMoves::Distances(const StartRecord& given) const {
  std::vector<int> distance(States, Unreached);
  const StartRecord start = PlayedStart(given, rules_);
  const int d = DirectionOf(start.stepX, start.stepY);
  const std::size_t cell = Level::Index(start.column, start.row, start.layer);
  if (d < 0 || level_.cells[cell] != EmptyCell) return distance;
  std::deque<int> todo{static_cast<int>(cell * 4) + d};
  distance[static_cast<std::size_t>(todo.front())] = 0;
  while (!todo.empty()) {
    const int s = todo.front();
    todo.pop_front();
    // The queue hands out states in order of distance, so the first visit is the shortest way and
    // is never overwritten.
    for (const int n : next_[static_cast<std::size_t>(s)])
      if (n >= 0 && distance[static_cast<std::size_t>(n)] == Unreached) {
        distance[static_cast<std::size_t>(n)] = distance[static_cast<std::size_t>(s)] + 1;
        todo.push_back(n);
      }
  }
  return distance;
}

// A cell is as near as the nearest of its four states: 7, 5 and 9 with one unreached give 5. It
// stays Unreached only when all four are.
std::vector<int> CellDistances(const std::vector<int>& stateDistances) {
  std::vector<int> cells(FieldCells, Unreached);
  for (std::size_t s = 0; s < stateDistances.size(); ++s) {
    const int d = stateDistances[s];
    int& cell = cells[s / 4];
    if (d != Unreached && (cell == Unreached || d < cell)) cell = d;
  }
  return cells;
}

StartRecord PlayedStart(const StartRecord& start, const Rules& rules) { return StartInPlay(start, rules.layers); }

// Counts the empty cells straight ahead in the start's own layer, without the start cell, which is
// not tested either.
int Runway(const Level& level, const StartRecord& given, const Rules& rules) {
  const StartRecord s = PlayedStart(given, rules);
  // At most 68 cells along a row or 15 along a column. With wrapping edges a free line would
  // otherwise lead round and round without end.
  const int longest = (s.stepX != 0 ? FieldColumns : FieldRows) - 1;
  RingCell cell{s.column, s.row, s.layer};
  int free = 0;
  while (free < longest) {
    const NextHead next = NextHeadCell(cell, s.stepX, s.stepY, cell.layer, rules.wrap, rules.layers);
    if (next.hitEdge || level.At(next.cell.column, next.cell.row, next.cell.layer) != EmptyCell) break;
    cell = next.cell;
    ++free;
  }
  return free;
}

// Gives for example "layer 0, columns 3–5, row 2 (3 cells)". The ranges are the outer bounds, so
// the count can be smaller than the box they span.
std::string Region::Name() const {
  return Span("layer", "layers", layerLow, layerHigh) + ", " + Span("column", "columns", columnLow, columnHigh) + ", " +
         Span("row", "rows", rowLow, rowHigh) + " (" + std::to_string(cells) + (cells == 1 ? " cell)" : " cells)");
}

// The marks are indexed like the level's cells and must cover the whole field, as neighbours are
// looked up by Level::Index.
std::vector<Region> Regions(const std::vector<bool>& marked) {
  std::vector<Region> regions;
  std::vector<bool> seen(marked.size(), false);
  for (std::size_t first = 0; first < marked.size(); ++first) {
    if (!marked[first] || seen[first]) continue;
    Region region;
    std::vector<std::size_t> todo{first};
    seen[first] = true;
    while (!todo.empty()) {
      const RingCell c = CellOf(todo.back());
      todo.pop_back();
      ++region.cells;
      region.layerLow = std::min(region.layerLow, c.layer), region.layerHigh = std::max(region.layerHigh, c.layer);
      region.columnLow = std::min(region.columnLow, c.column), region.columnHigh = std::max(region.columnHigh, c.column);
      region.rowLow = std::min(region.rowLow, c.row), region.rowHigh = std::max(region.rowHigh, c.row);
      // Cells join through their sides and to the layers above and below, not diagonally and not
      // across wrapping edges.
      const std::array<std::array<int, 3>, 6> near{{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
      for (const auto& [dc, dr, dz] : near) {
        const RingCell n{c.column + dc, c.row + dr, c.layer + dz};
        if (!n.OnField()) continue;
        const std::size_t i = Level::Index(n.column, n.row, n.layer);
        // Marked as seen when put on the list, not when taken off, so a cell with several
        // neighbours in the region is counted once.
        if (marked[i] && !seen[i]) seen[i] = true, todo.push_back(i);
      }
    }
    regions.push_back(region);
  }
  // Largest first; regions of equal size come in no particular order.
  std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.cells > b.cells; });
  return regions;
}
