#include "support/path_player.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/attempt.h"
#include "core/game_state.h"
#include "core/steering.h"
#include "core/tick.h"
#include "core/worm_moves.h"
#include "core/worm_ring.h"
#include "platform/machine/timer.h"
#include "playfield/level_files.h"
#include "support/test_support.h"

namespace {

// Each player's six keys, in the order of the key slots.
constexpr std::array<std::array<std::uint8_t, 6>, 3> Keys{{{'a', 'd', 'w', 's', 'q', 'e'},
                                                           {'j', 'l', 'i', 'k', 'u', 'o'},
                                                           {'f', 'h', 't', 'g', 'r', 'y'}}};
constexpr std::array<std::array<int, 2>, 4> Directions{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};  // key slots 0..3

std::size_t CellIndex(const RingCell& c) {
  return static_cast<std::size_t>((c.layer * FieldRows + (c.row - 1)) * FieldColumns + (c.column - 1));
}
std::uint8_t FieldValue(const RingCell& c) { return Game.Field[c.column][c.row][static_cast<std::size_t>(c.layer)]; }

int DirectionOf(int dx, int dy) {
  for (std::size_t d = 0; d < Directions.size(); ++d)
    if (Directions[d][0] == dx && Directions[d][1] == dy) return static_cast<int>(d);
  return 1;
}

// Where one key (or none, -1) takes the worm in the next step: its new
// direction and head cell. The layer and edge rules are the game's; the turn
// rule is the one the worm follows (never straight back).
struct Move {
  int direction;
  NextHead next;
};
Move Predict(const RingCell& head, int direction, int layer, int key) {
  int d = direction;
  if (key >= 0 && key < 4 && (key ^ 1) != direction) d = key;
  if (key == KeyLayerUp) layer = HeldLayer(layer - 1, Game.LayerCount, Game.LayerJump);
  if (key == KeyLayerDown) layer = HeldLayer(layer + 1, Game.LayerCount, Game.LayerJump);
  const auto& [dx, dy] = Directions[static_cast<std::size_t>(d)];
  return {d, NextHeadCell(head, dx, dy, layer, Game.WrapAtEdges, Game.LayerCount)};
}

// The cells of worm p's body, tail first: the newest ring entries, as many
// as it has laid (a growing worm has laid fewer than its length).
std::vector<RingCell> Body(int p) {
  const int pending = Game.PendingGrowth[p];
  const int laid = std::max(1, pending > 0 ? Game.WormLength[p] - pending + 1 : Game.WormLength[p]);
  std::vector<RingCell> body;
  for (int i = laid - 1; i >= 0; --i) {
    int index = Game.HeadIndex - i;
    if (index < 0) index += RingLength;
    if (const RingCell cell = RingEntry(p, index); cell.OnField()) body.push_back(cell);
  }
  return body;
}

// The step after which each body cell of worm p is free again, counted from
// now: the tail's after the growth still to come, one step to spare.
std::vector<bool> Nearby;  // NearHeads of the player now steered
bool Careful = true;       // whether a way to the food must leave the worm room

std::vector<int> FreeAfter(int p) {
  std::vector<int> free(FieldCells, 0);
  const auto body = Body(p);
  for (std::size_t k = 0; k < body.size(); ++k)
    free[CellIndex(body[k])] = static_cast<int>(k) + 1 + Game.PendingGrowth[p] + 1;
  return free;
}

// The cells another worm's head may enter in the next step: the player keeps
// out of them in its own next step, as a player keeps out of a head-on crash.
std::vector<bool> NearHeads(int p) {
  std::vector<bool> near(FieldCells, false);
  for (int q = 1; q <= 3; ++q) {
    if (q == p || Game.PlayerOut[q] != 0) continue;
    const RingCell head = RingEntry(q, Game.HeadIndex);
    if (!head.OnField()) continue;
    for (const int layerKey : {0, -1, 1}) {
      const int layer = HeldLayer(head.layer + layerKey, Game.LayerCount, Game.LayerJump);
      for (const auto& [dx, dy] : Directions) {
        const NextHead n = NextHeadCell(head, dx, dy, layer, Game.WrapAtEdges, Game.LayerCount);
        if (!n.hitEdge) near[CellIndex(n.cell)] = true;
      }
    }
  }
  return near;
}

// Another worm's body is a wall to this player, and so are the cells next to
// another worm's head in the next step.
bool Enterable(const RingCell& cell, int step, const std::vector<int>& freeAfter, int p) {
  if (step == 1 && !Nearby.empty() && Nearby[CellIndex(cell)]) return false;
  const std::uint8_t v = FieldValue(cell);
  if (v == EmptyCell || v == FoodCell) return true;
  return v == p && freeAfter[CellIndex(cell)] < step;
}

// Worm p's body, tail first, after taking the way given (its cells from the
// first step on), with the growth still to come then.
std::vector<RingCell> BodyAfter(const std::vector<RingCell>& way, int& pending, int p) {
  std::vector<RingCell> body = Body(p);
  pending = Game.PendingGrowth[p];
  for (const RingCell& cell : way) {
    body.push_back(cell);
    if (pending > 0) --pending;
    else body.erase(body.begin());
  }
  return body;
}

struct Room {
  int cells = 0, pending = 0;
  bool tailReached = false;
  int tailDistance = 0;  // along the row and the column
};

// The cells the worm can reach after taking the way given (eating at its end
// when `eats`), and whether they lead back to its tail.
Room RoomAfter(const std::vector<RingCell>& way, bool eats, int p) {
  Room result;
  const std::vector<RingCell> body = BodyAfter(way, result.pending, p);
  if (eats) result.pending += Game.Growth;
  std::vector<bool> blocked(FieldCells, false);
  for (const RingCell& cell : body) blocked[CellIndex(cell)] = true;
  const RingCell tail = body.front();
  const RingCell head = body.back();
  result.tailDistance = std::abs(head.column - tail.column) + std::abs(head.row - tail.row);
  std::vector<bool> seen(FieldCells, false);
  std::vector<RingCell> todo{head};
  seen[CellIndex(head)] = true;
  while (!todo.empty()) {
    const RingCell c = todo.back();
    todo.pop_back();
    for (const int layerKey : {0, -1, 1}) {
      const int layer = HeldLayer(c.layer + layerKey, Game.LayerCount, Game.LayerJump);
      for (const auto& [dx, dy] : Directions) {
        const NextHead n = NextHeadCell(c, dx, dy, layer, Game.WrapAtEdges, Game.LayerCount);
        if (n.hitEdge) continue;
        if (n.cell == tail) result.tailReached = true;
        const std::uint8_t v = FieldValue(n.cell);
        const auto i = CellIndex(n.cell);
        if (seen[i] || blocked[i] || (v != EmptyCell && v != FoodCell && v != p)) continue;
        seen[i] = true;
        ++result.cells;
        todo.push_back(n.cell);
      }
    }
  }
  return result;
}

// Enough room once the worm has eaten at the end of the way: the cells it can
// reach then lead back to its tail, or far outnumber its body.
bool RoomAfterEating(const std::vector<RingCell>& way, int p) {
  const Room room = RoomAfter(way, true, p);
  return (room.tailReached && room.cells > room.pending + 4) ||
         room.cells > 3 * static_cast<int>(way.size() + Body(p).size());
}

// The keys of a short way to the food, by breadth-first search over head cell
// and direction, that never crosses itself and leaves the worm room after
// eating; nothing when there is none.
std::optional<std::vector<int>> WayToFood(int p) {
  const auto freeAfter = FreeAfter(p);
  struct Node {
    RingCell cell;
    int direction, step;
  };
  constexpr int Unseen = -2;
  const auto id = [](const RingCell& c, int d) { return CellIndex(c) * 4 + static_cast<std::size_t>(d); };
  std::vector<int> parent(static_cast<std::size_t>(FieldCells) * 4, Unseen), keyTo(parent.size(), -1);
  std::vector<Node> nodes;
  const RingCell head = RingEntry(p, Game.HeadIndex);
  const int start = DirectionOf(Game.DirX[p], Game.DirY[p]);
  parent[id(head, start)] = -1;
  nodes.push_back({head, start, 0});
  int tried = 0;
  for (std::size_t n = 0; n < nodes.size() && tried < 12; ++n) {
    const Node node = nodes[n];
    for (int key = -1; key < 6; ++key) {
      const Move move = Predict(node.cell, node.direction, node.cell.layer, key);
      if (move.next.hitEdge || !Enterable(move.next.cell, node.step + 1, freeAfter, p)) continue;
      const std::size_t to = id(move.next.cell, move.direction);
      if (parent[to] != Unseen) continue;
      parent[to] = static_cast<int>(n);
      keyTo[to] = key;
      if (FieldValue(move.next.cell) != FoodCell) {
        nodes.push_back({move.next.cell, move.direction, node.step + 1});
        continue;
      }
      ++tried;
      std::vector<int> keys;
      std::vector<RingCell> cells{move.next.cell};
      for (std::size_t at = to; parent[at] != -1;) {
        keys.insert(keys.begin(), keyTo[at]);
        const Node& from = nodes[static_cast<std::size_t>(parent[at])];
        if (parent[id(from.cell, from.direction)] != -1) cells.insert(cells.begin(), from.cell);
        at = id(from.cell, from.direction);
      }
      // A way that crosses itself would run into the worm's own body.
      std::vector<std::size_t> visited;
      for (const RingCell& c : cells) visited.push_back(CellIndex(c));
      std::sort(visited.begin(), visited.end());
      if (std::adjacent_find(visited.begin(), visited.end()) != visited.end()) continue;
      if (!Careful || RoomAfterEating(cells, p)) return keys;
    }
  }
  return std::nullopt;
}

// Without a safe way to the food: the key after which the tail can still be
// reached, with the most room, keeping away from the tail so that the worm
// does not coil up.
int SafestKey(int p) {
  const RingCell head = RingEntry(p, Game.HeadIndex);
  const int direction = DirectionOf(Game.DirX[p], Game.DirY[p]);
  const auto freeAfter = FreeAfter(p);
  int best = -1;
  long bestScore = -1;
  for (int key = -1; key < 6; ++key) {
    const Move move = Predict(head, direction, Game.CurrentLayer[p], key);
    if (move.next.hitEdge || !Enterable(move.next.cell, 1, freeAfter, p)) continue;
    const Room room = RoomAfter({move.next.cell}, FieldValue(move.next.cell) == FoodCell, p);
    const long score = (room.tailReached ? 1000000L : 0L) + std::min(room.cells, 2000) * 100L + room.tailDistance;
    if (score > bestScore) best = key, bestScore = score;
  }
  return best;
}

}  // namespace

Outcome PlayLevel(char set, int number, int layers, int players, int seed, int growth, bool careful) {
  Careful = careful;
  FreshGame("wait 100000000");
  Delay(static_cast<unsigned>(seed));
  Game.PlayerCount = static_cast<std::int16_t>(players);
  Game.LayerCount = static_cast<std::int16_t>(layers);
  Game.WrapAtEdges = true;  // the default rules
  Game.LayerJump = true;
  Game.Growth = static_cast<std::int16_t>(growth);
  Game.TopView = true;
  Game.LevelSet = static_cast<std::int16_t>(set == 'o' ? 6 : set - 'a' + 1);
  Game.LevelNumber = static_cast<std::int16_t>(number);
  for (int p = 1; p <= 3; ++p) {
    for (std::size_t slot = 0; slot < 6; ++slot) Game.KeyBindings[slot][p] = Keys[static_cast<std::size_t>(p - 1)][slot];
    Game.PlayerOut[p] = p <= players ? 0 : 1;
  }
  ResetAttempt();
  FindAndLoadLevel();
  PlaceFood(1);

  Outcome outcome;
  std::array<std::vector<int>, 4> plans;
  while (outcome.steps < PlayStepBound && !Game.LevelCleared && !Game.SomeoneDied) {
    for (int p = 1; p <= players; ++p) {
      auto& plan = plans[static_cast<std::size_t>(p)];
      Nearby = players > 1 ? NearHeads(p) : std::vector<bool>{};
      if (plan.empty())
        if (auto way = WayToFood(p)) plan = *way;
      int key = -1;
      if (!plan.empty()) {
        key = plan.front();
        plan.erase(plan.begin());
      } else {
        key = SafestKey(p);
      }
      if (key >= 0) Steer(Keys[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(key)], p);
    }
    const int food = Game.FoodNumber;
    AdvanceWorms();
    Delay(1);  // the next food is drawn with the clock moved on
    ++outcome.steps;
    // A new food, or another worm's move, makes the plans stale.
    if (Game.FoodNumber != food || players > 1)
      for (auto& plan : plans) plan.clear();
  }
  outcome.cleared = Game.LevelCleared && !Game.SomeoneDied;
  outcome.died = Game.SomeoneDied;
  outcome.foods = Game.FoodNumber - 1;
  return outcome;
}
