// The game's own drawing and stepping, as in play: a step of a whole game at
// the default settings with one and with three worms, the full redraw of the
// field screen in both views, with and without the guide grid, and a shot of
// it written as a PNG.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/attempt.h"
#include "core/game_flow.h"
#include "core/game_state.h"
#include "core/tick.h"
#include "core/worm_moves.h"
#include "core/worm_ring.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/text_file.h"
#include "platform/replay/headless.h"
#include "playfield/field_geometry.h"
#include "playfield/field_screen.h"
#include "playfield/level_files.h"

namespace {

// The bundled levels, held in memory with an empty game directory: nothing
// is read from or written to the disk while measuring.
MemoryGameFiles BundledLevels() {
  MemoryGameFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(KIEMURA_LEVEL_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.levels[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// A fresh machine whose clock runs for weeks of game time, the default
// settings, and a game of the given players on the first level of set a.
void StartGame(int players) {
  KeepGameFilesInMemory(BundledLevels());
  Game = GameState{};
  if (!StartHeadless("wait 4000000000\n").Ok()) std::abort();
  InitSettings();
  Game.GameMode = static_cast<std::int16_t>(players);
  Game.PlayerCount = static_cast<std::int16_t>(players);
  Game.Lives.Fill(5);
  Game.Score.Fill(0);
  Game.LevelNumber = 1;
}

void StartAttempt() {
  ResetAttempt();
  FindAndLoadLevel();
  PlaceFood(1);
  Game.PlayerDied.Fill(0);
  Game.PlayerOut.Fill(0);
}

bool FreeCell(const RingCell& cell) {
  const std::uint8_t v = Game.Field[cell.column][cell.row][static_cast<std::size_t>(cell.layer)];
  return v == EmptyCell || v == FoodCell;
}

// Each worm turns aside when the cell ahead is taken, as a player would,
// so an attempt lasts; a worm boxed in dies and the attempt starts again.
void Steer() {
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    const RingCell head = RingEntry(p, Game.HeadIndex);
    if (!head.OnField()) continue;
    const auto ahead = [&](int dx, int dy) {
      return NextHeadCell(head, dx, dy, Game.CurrentLayer[p], Game.WrapAtEdges, LayersInPlay());
    };
    const int dx = Game.DirX[p], dy = Game.DirY[p];
    const NextHead straight = ahead(dx, dy);
    if (!straight.hitEdge && FreeCell(straight.cell)) continue;
    for (const auto& [tx, ty] : std::array<std::pair<int, int>, 2>{{{dy, -dx}, {-dy, dx}}}) {
      const NextHead turn = ahead(tx, ty);
      if (!turn.hitEdge && FreeCell(turn.cell)) {
        Game.DirX[p] = static_cast<std::int16_t>(tx);
        Game.DirY[p] = static_cast<std::int16_t>(ty);
        break;
      }
    }
  }
}

bool AttemptEnded() { return Game.SomeoneDied || Game.LevelCleared || Game.LevelsMissing; }

// One iteration is one step of the game loop: its wait (the headless clock
// moves), the keys, the advance, the scores and the painting of what changed.
void Step(benchmark::State& state) {
  StartGame(static_cast<int>(state.range(0)));
  StartAttempt();
  std::int64_t attempts = 1;
  for (auto _ : state) {
    Steer();
    RunStep();
    if (AttemptEnded()) {
      state.PauseTiming();
      StartAttempt();
      ++attempts;
      state.ResumeTiming();
    }
  }
  state.counters["steps_per_attempt"] =
      static_cast<double>(state.iterations()) / static_cast<double>(attempts);
  KeepGameFilesInMemory(std::nullopt);
}
BENCHMARK(Step)->ArgName("worms")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The first level of set a with its worms and food, five layers, the whole
// screen drawn again.
void FieldScreen(benchmark::State& state, bool topView, bool grid) {
  StartGame(3);
  StartAttempt();
  Game.TopView = topView;
  Game.GridVisible = grid;
  for (auto _ : state) {
    DrawFieldScreen();
    benchmark::DoNotOptimize(ScreenPixels().data());
  }
  KeepGameFilesInMemory(std::nullopt);
}
void SideView(benchmark::State& state) { FieldScreen(state, false, false); }
void SideViewGrid(benchmark::State& state) { FieldScreen(state, false, true); }
void TopView(benchmark::State& state) { FieldScreen(state, true, false); }
void TopViewGrid(benchmark::State& state) { FieldScreen(state, true, true); }
BENCHMARK(SideView)->Unit(benchmark::kMicrosecond);
BENCHMARK(SideViewGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(TopView)->Unit(benchmark::kMicrosecond);
BENCHMARK(TopViewGrid)->Unit(benchmark::kMicrosecond);

// The side view with its grid written as an indexed PNG, through its
// temporary file and rename, as PrintScreen and --shots-every write it.
void PngShot(benchmark::State& state) {
  StartGame(3);
  StartAttempt();
  Game.GridVisible = true;
  DrawFieldScreen();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "kiemura-shot-benchmark.png";
  for (auto _ : state) benchmark::DoNotOptimize(WritePngShot(file, ScreenPixels(), ScreenPalette()));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
  KeepGameFilesInMemory(std::nullopt);
}
BENCHMARK(PngShot)->Unit(benchmark::kMillisecond);

}  // namespace
