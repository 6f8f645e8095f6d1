// Level discovery in a crowded game directory: 20,000 files that are no level
// files of the set. Finding the first level (or that there is none) lists each
// directory a fixed number of times, whatever the level numbers scanned.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_state.h"
#include "platform/replay/headless.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"

namespace {

namespace fs = std::filesystem;

class CrowdedDirectory {
 public:
  CrowdedDirectory() {
    root_ = fs::temp_directory_path() / ("kiemura-discovery-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "game");
    fs::create_directories(root_ / "bundled");
    for (int i = 0; i < 20000; ++i) std::ofstream(root_ / "game" / ("note" + std::to_string(i) + ".txt")) << i;
    // One bundled level of set b, far up the numbers.
    std::ofstream(root_ / "bundled" / "taso900b.dat") << "0\r\n";
    SetGameDirectory(root_ / "game");
    SetBundledLevelDirectory(root_ / "bundled");
  }
  ~CrowdedDirectory() {
    SetGameDirectory(".");
    SetBundledLevelDirectory({});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  fs::path root_;
};

void Discover(benchmark::State& state, int levelSet) {
  const CrowdedDirectory dir;
  StartHeadless("");
  for (auto _ : state) {
    Game.LevelSet = static_cast<std::int16_t>(levelSet);
    Game.LevelNumber = 1;
    Game.LayerCount = 5;
    FindAndLoadLevel();
    benchmark::DoNotOptimize(Game.LevelNumber);
  }
}

// Set a has no level anywhere: all 999 numbers come up empty.
void SetWithoutLevels(benchmark::State& state) { Discover(state, 1); }
// Set b's only level is number 900, found among the bundled ones and drawn.
void LevelNineHundred(benchmark::State& state) { Discover(state, 2); }

BENCHMARK(SetWithoutLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(LevelNineHundred)->Unit(benchmark::kMillisecond);

}  // namespace
