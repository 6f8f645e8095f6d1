#include "level_stats.h"

#include <algorithm>
#include <deque>
#include <map>
#include <random>

#include "core/worm_moves.h"

namespace {

constexpr int LayerCells = FieldColumns * FieldRows;

bool Wall(const Level& level, int column, int row, int layer) { return level.At(column, row, layer) != EmptyCell; }

// The distance of every cell of a layer to its nearest wall (wrapping, as
// the default edges do), up to OpennessCap.
std::vector<int> WallDistances(const Level& level, int layer) {
  // A breadth-first search from all walls at once: they enter the queue at 0 and the other cells
  // start at the cap, which a layer without walls keeps throughout.
  std::vector<int> distance(LayerCells, OpennessCap);
  std::deque<std::pair<int, int>> todo;
  for (int r = 1; r <= FieldRows; ++r)
    for (int c = 1; c <= FieldColumns; ++c)
      if (Wall(level, c, r, layer)) {
        distance[static_cast<std::size_t>((r - 1) * FieldColumns + c - 1)] = 0;
        todo.emplace_back(c, r);
      }
  while (!todo.empty()) {
    const auto [c, r] = todo.front();
    todo.pop_front();
    const int d = distance[static_cast<std::size_t>((r - 1) * FieldColumns + c - 1)];
    // With a cap of 10, a cell at 9 is not spread from: its neighbours could only get the 10 they
    // started with.
    if (d + 1 >= OpennessCap) continue;
    for (const auto& [dx, dy] : Directions) {
      // The remainder needs counting from 0, so 1 is taken off and put back: a step left from
      // column 1 gives FieldColumns.
      const int nc = (c - 1 + dx + FieldColumns) % FieldColumns + 1, nr = (r - 1 + dy + FieldRows) % FieldRows + 1;
      int& nd = distance[static_cast<std::size_t>((nr - 1) * FieldColumns + nc - 1)];
      if (nd > d + 1) nd = d + 1, todo.emplace_back(nc, nr);
    }
  }
  return distance;
}

// A layer's walls, cut to their bounding box, in one of its four mirrorings.
struct Pattern {
  int width = 0, height = 0;
  std::vector<bool> walls;
  int count = 0;
};

// Bit 0 of mirror swaps left and right, bit 1 top and bottom, so 3 is a half turn. The cut to the
// bounding box makes the pattern independent of where in the field the walls stand.
Pattern PatternOf(const Level& level, int layer, int mirror) {
  int c0 = FieldColumns + 1, c1 = 0, r0 = FieldRows + 1, r1 = 0;
  for (int r = 1; r <= FieldRows; ++r)
    for (int c = 1; c <= FieldColumns; ++c)
      if (Wall(level, c, r, layer)) c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
  Pattern p;
  // c1 still at 0 means no wall was found; the pattern stays empty with count 0.
  if (c1 == 0) return p;
  p.width = c1 - c0 + 1, p.height = r1 - r0 + 1;
  p.walls.assign(static_cast<std::size_t>(p.width * p.height), false);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int c = (mirror & 1) ? c1 - x : c0 + x, r = (mirror & 2) ? r1 - y : r0 + y;
      const bool w = Wall(level, c, r, layer);
      p.walls[static_cast<std::size_t>(y * p.width + x)] = w;
      p.count += w;
    }
  return p;
}

// Both patterns must have the same width and height, since b is read by a's indexes.
int Apart(const Pattern& a, const Pattern& b) {
  int apart = 0;
  for (std::size_t i = 0; i < a.walls.size(); ++i) apart += a.walls[i] != b.walls[i];
  return apart;
}

std::size_t PlaneIndex(int column, int row) { return static_cast<std::size_t>((row - 1) * FieldColumns + column - 1); }

// Fewest steps from one cell to every cell of its layer, within the layer
// (-1 where no way goes).
std::vector<int> PlaneSteps(const Level& level, int layer, int column, int row) {
  std::vector<int> steps(LayerCells, -1);
  std::deque<std::pair<int, int>> todo{{column, row}};
  steps[PlaneIndex(column, row)] = 0;
  while (!todo.empty()) {
    const auto [c, r] = todo.front();
    todo.pop_front();
    for (const auto& [dx, dy] : Directions) {
      const int nc = (c - 1 + dx + FieldColumns) % FieldColumns + 1, nr = (r - 1 + dy + FieldRows) % FieldRows + 1;
      int& n = steps[PlaneIndex(nc, nr)];
      if (n >= 0 || Wall(level, nc, nr, layer)) continue;
      n = steps[PlaneIndex(c, r)] + 1;
      todo.emplace_back(nc, nr);
    }
  }
  return steps;
}

// Fewest steps from one cell to every cell of the field when each step may
// also change layer as a worm does, at five layers with the layer jump.
std::vector<int> DeepSteps(const Level& level, const RingCell& from) {
  std::vector<int> steps(FieldCells, -1);
  std::deque<RingCell> todo{from};
  steps[Level::Index(from.column, from.row, from.layer)] = 0;
  while (!todo.empty()) {
    const RingCell c = todo.front();
    todo.pop_front();
    const int here = steps[Level::Index(c.column, c.row, c.layer)];
    for (const int key : {0, -1, 1})
      for (const auto& [dx, dy] : Directions) {
        const NextHead next = NextHeadCell(c, dx, dy, HeldLayer(c.layer + key, FieldLayers, true), true, FieldLayers);
        const RingCell& n = next.cell;
        int& s = steps[Level::Index(n.column, n.row, n.layer)];
        if (s >= 0 || Wall(level, n.column, n.row, n.layer)) continue;
        s = here + 1;
        todo.push_back(n);
      }
  }
  return steps;
}

}  // namespace

double DepthFigures::MostSplit() const { return *std::max_element(split.begin(), split.end()); }
double DepthFigures::LongestShortcut() const { return *std::max_element(shortcut.begin(), shortcut.end()); }

DepthFigures Depth(const Level& level) {
  DepthFigures f;
  for (int z = 0; z < FieldLayers; ++z) {
    std::vector<std::pair<int, int>> empty;  // row-major
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c)
        if (!Wall(level, c, r, z)) empty.emplace_back(c, r);
    const auto zi = static_cast<std::size_t>(z);
    f.shortcut[zi] = 1;
    if (empty.empty()) continue;

    std::vector<bool> seen(LayerCells, false);
    double sizes = 0, squares = 0;
    for (const auto& [c, r] : empty) {
      if (seen[PlaneIndex(c, r)]) continue;
      const auto steps = PlaneSteps(level, z, c, r);
      double size = 0;
      for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] >= 0) seen[i] = true, ++size;
      sizes += size, squares += size * size;
    }
    f.split[zi] = 1.0 - squares / (sizes * sizes);

    std::mt19937 draw(ShortcutSeed + static_cast<unsigned>(z));
    const auto pick = [&] { return empty[draw() % empty.size()]; };
    double ratios = 0;
    int pairs = 0;
    for (int s = 0; s < ShortcutSources; ++s) {
      const auto [c, r] = pick();
      const auto plane = PlaneSteps(level, z, c, r);
      const auto deep = DeepSteps(level, {c, r, z});
      for (int t = 0; t < ShortcutTargets; ++t) {
        const auto [tc, tr] = pick();
        const int within = plane[PlaneIndex(tc, tr)];
        if (within <= 0) continue;
        ratios += static_cast<double>(within) / deep[Level::Index(tc, tr, z)];
        ++pairs;
      }
    }
    if (pairs > 0) f.shortcut[zi] = ratios / pairs;
  }
  return f;
}

LevelFigures Figures(const Level& level, int layers) {
  LevelFigures f;
  f.layers = layers;
  const Rules rules{layers, true, true};
  const LevelMoves moves(level, rules);
  long openness = 0;
  int corridors = 0, landings = 0, changes = 0;
  for (int z = 0; z < layers; ++z) {
    const auto distance = WallDistances(level, z);
    bool walled = false;
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) {
        if (Wall(level, c, r, z)) {
          walled = true;
          continue;
        }
        ++f.foodCells;
        openness += distance[static_cast<std::size_t>((r - 1) * FieldColumns + c - 1)];
        const auto wallAt = [&](int dc, int dr) {
          return Wall(level, (c - 1 + dc + FieldColumns) % FieldColumns + 1, (r - 1 + dr + FieldRows) % FieldRows + 1, z);
        };
        // A cell counts once, even when walls close it in both ways.
        corridors += (wallAt(1, 0) && wallAt(-1, 0)) || (wallAt(0, 1) && wallAt(0, -1));
        if (layers == 1) continue;
        for (const auto& [dx, dy] : Directions)
          for (const int key : {-1, 1}) {
            const int layer = HeldLayer(z + key, layers, true);
            if (layer == z) continue;
            const NextHead next = NextHeadCell({c, r, z}, dx, dy, layer, true, layers);
            ++changes;
            landings += Wall(level, next.cell.column, next.cell.row, next.cell.layer);
          }
      }
    f.walledLayers += walled;
  }
  // Without food cells there is nothing to divide by, so the averages, runways and difficulty stay
  // 0.
  if (f.foodCells == 0) return f;
  f.openness = static_cast<double>(openness) / f.foodCells;
  f.corridors = static_cast<double>(corridors) / f.foodCells;
  f.wallLandings = changes > 0 ? static_cast<double>(landings) / changes : 0;
  double path = 0;
  for (std::size_t p = 0; p < PlayerSlots; ++p) {
    const auto cells = CellDistances(moves.Distances(level.starts[p]));
    long total = 0;
    int reached = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (moves.FoodCell(i) && cells[i] != Unreached) total += cells[i], ++reached;
    // Food cells the start cannot reach are left out of the mean, not counted as far away.
    f.meanPath[p] = reached > 0 ? static_cast<double>(total) / reached : 0;
    f.runway[p] = Runway(level, level.starts[p], rules);
    // Means of 50, 100 and 150 count as 0.5, 1 and 1, which makes path about 0.83.
    path += std::min(f.meanPath[p], static_cast<double>(PathCap)) / PathCap / PlayerSlots;
  }
  const double closeness = 1.0 - f.openness / OpennessCap;
  // Openness 4, corridors 0.1, landings 0.2 and path 0.5 give 100 * (0.3 + 0.02 + 0.03 + 0.075) =
  // 42.5.
  f.difficulty = 100.0 * (0.5 * closeness + 0.2 * f.corridors + 0.15 * f.wallLandings + 0.15 * path);
  return f;
}

std::vector<std::string> Copies(const std::vector<NamedLevel>& levels) {
  struct Layer {
    std::size_t level;
    int layer;
    std::array<Pattern, 4> mirrors;
  };
  std::vector<Layer> layers;
  for (std::size_t l = 0; l < levels.size(); ++l)
    for (int z = 0; z < FieldLayers; ++z) {
      Layer layer{l, z, {}};
      for (int m = 0; m < 4; ++m) layer.mirrors[static_cast<std::size_t>(m)] = PatternOf(levels[l].level, z, m);
      const Pattern& p = layer.mirrors[0];
      // An empty layer, or one filled whole, is no pattern of its own.
      if (p.count == 0 || p.count == LayerCells) continue;
      layers.push_back(std::move(layer));
    }
  std::vector<std::string> copies;
  static constexpr std::array<const char*, 4> how{"", ", mirrored left to right", ", mirrored top to bottom", ", turned round"};
  for (std::size_t a = 0; a < layers.size(); ++a)
    for (std::size_t b = a + 1; b < layers.size(); ++b) {
      if (layers[a].level == layers[b].level) continue;
      const Pattern& pa = layers[a].mirrors[0];
      // Mirroring only b is enough: mirroring both alike would change nothing.
      for (int m = 0; m < 4; ++m) {
        const Pattern& pb = layers[b].mirrors[static_cast<std::size_t>(m)];
        if (pa.width != pb.width || pa.height != pb.height) continue;
        const int apart = Apart(pa, pb);
        // At most a tenth of the larger wall count may differ: with 30 walls, 3 cells apart passes
        // and 4 does not.
        if (apart * 10 > std::max(pa.count, pb.count)) continue;
        copies.push_back("layer " + std::to_string(layers[a].layer) + " of " + levels[layers[a].level].name +
                         (apart == 0 ? " is a copy of" : " is nearly a copy of") + " layer " + std::to_string(layers[b].layer) + " of " +
                         levels[layers[b].level].name + how[static_cast<std::size_t>(m)] +
                         (apart == 0 ? "" : " (" + std::to_string(apart) + " cells apart)"));
        // The first mirroring that fits ends the search, so a symmetric pattern gives one line for
        // the pair, not several.
        break;
      }
    }
  return copies;
}
