// A level file from outside. Input: one byte of options (layers in play,
// players, siege, edges, layer rule, view), one byte that seeds the keys,
// then the bytes of taso1a.dat. The level is found and loaded, read back from
// a file written out of what was loaded, drawn in both views and played for
// some steps, with its values checked all along.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/attempt.h"
#include "core/game_state.h"
#include "core/tick.h"
#include "core/worm_ring.h"
#include "fuzz_support.h"
#include "menus/settings.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"
#include "playfield/level_files.h"
#include "support/game_files.h"

namespace {

struct StartValues {
  std::array<std::uint8_t, 4> column{}, row{}, layer{};
  std::array<std::int16_t, 4> current{}, dirX{}, dirY{};
  friend bool operator==(const StartValues&, const StartValues&) = default;
};

StartValues StartsNow() {
  StartValues s;
  for (int p = 1; p <= PlayerSlots; ++p) {
    const auto i = static_cast<std::size_t>(p);
    s.column[i] = StartCell(p).column;
    s.row[i] = StartCell(p).row;
    s.layer[i] = StartCell(p).layer;
    s.current[i] = Game.CurrentLayer[p];
    s.dirX[i] = Game.DirX[p];
    s.dirY[i] = Game.DirY[p];
  }
  return s;
}

// The loaded level as a plain file.
std::string LevelAsFile() {
  std::array<int, 5520> values{};
  std::size_t k = 0;
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) values[k++] = Game.Field[c][r][static_cast<std::size_t>(z)];
  std::array<WormStart, 3> worms{};
  for (int p = 1; p <= PlayerSlots; ++p)
    worms[static_cast<std::size_t>(p - 1)] = {StartCell(p).column, StartCell(p).row, StartCell(p).layer, Game.DirX[p], Game.DirY[p]};
  return LevelFileOf(values, worms);
}

void CheckStartValues() {
  const int layers = LayersInPlay();
  for (int p = 1; p <= PlayerSlots; ++p) {
    const RingCell start = StartCell(p);
    Require(start.column >= 1 && start.column <= FieldColumns, "start column 1..69");
    Require(start.row >= 1 && start.row <= FieldRows, "start row 1..16");
    Require(start.layer < layers, "start layer in play");
    Require(Game.CurrentLayer[p] == start.layer, "CurrentLayer is the start layer");
    Require(Game.DirX[p] >= -1 && Game.DirX[p] <= 1 && Game.DirY[p] >= -1 && Game.DirY[p] <= 1, "start steps -1..1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[0];
  const std::uint8_t keySeed = data[1];
  const std::string_view level(reinterpret_cast<const char*>(data + 2), size - 2);

  DefaultKeyBindings();  // the script's keys are the default ones
  const std::string script = SteeringScript(keySeed * 2654435761u, 40);
  StartFresh(script);
  DefaultKeyBindings();
  DefaultColours();
  Game.LayerCount = static_cast<std::int16_t>(options % 5 + 1);
  Game.PlayerCount = static_cast<std::int16_t>((options / 5) % 3 + 1);
  Game.SiegeMode = (options & 0x20) != 0;
  Game.WrapAtEdges = (options & 0x40) == 0;
  Game.LayerJump = (options & 0x80) == 0;
  Game.TopView = (options & 0x10) != 0;
  Game.Growth = 20;
  Game.ScoreRefreshInterval = 1;
  Game.LevelSet = 1;
  Game.LevelNumber = 1;
  for (int p = 1; p <= PlayerSlots; ++p) {
    Game.Lives[p] = 5;
    Game.PlayerOut[p] = p > Game.PlayerCount ? 1 : 0;
  }

  WriteScratchFile("taso1a.dat", level);
  ResetAttempt();
  FindAndLoadLevel();
  Require(!Game.LevelsMissing && Game.LevelNumber == 1, "level 1 is found");
  CheckStartValues();

  // What was loaded, written out plainly, loads the same.
  const auto field = Game.Field;
  const StartValues starts = StartsNow();
  WriteScratchFile("taso2a.dat", LevelAsFile());
  LoadLevel("2");
  Require(Game.Field == field, "the field reads back the same");
  Require(StartsNow() == starts, "the start records read back the same");

  Game.TopView = !Game.TopView;
  DrawFieldScreen();
  Game.TopView = !Game.TopView;
  DrawFieldScreen();
  if (!Game.SiegeMode) PlaceFood(1);
  Game.PlayerDied.Fill(0);
  PlaySteps(40);
  return 0;
}
