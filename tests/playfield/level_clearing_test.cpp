// Every bundled level can be cleared: a simple path-finding player steers one
// worm with the game's own steering and step, under the default rules, and
// must eat all nine foods within a bound of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "playfield/level_files.h"
#include "support/game_files.h"
#include "support/path_player.h"

namespace {

namespace fs = std::filesystem;

const fs::path BuiltLevels = fs::path(KIEMURA_BINARY_DIR) / "levels";

std::vector<std::pair<char, int>> BuiltLevelFiles() {
  std::vector<std::pair<char, int>> levels;
  const std::regex pattern("taso([1-9][0-9]*)([a-z])\\.dat");
  for (const auto& entry : fs::directory_iterator(BuiltLevels)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, m, pattern)) levels.emplace_back(m[2].str()[0], std::stoi(m[1].str()));
  }
  std::sort(levels.begin(), levels.end());
  return levels;
}

std::string Describe(char set, int number, int layers, int seed, const Outcome& outcome) {
  return "taso" + std::to_string(number) + set + ".dat, " + std::to_string(layers) + " layers, seed " +
         std::to_string(seed) + ": " + std::to_string(outcome.foods) + " foods in " + std::to_string(outcome.steps) +
         " steps";
}

// One test a set, so the sets are played side by side. With the layers in
// play the player clears every level on every seed; with one layer a long
// worm can corner itself where a simple player does not look far enough
// ahead, so there the level must be cleared on one of two seeds.
class LevelClearing : public ::testing::TestWithParam<char> {};

TEST_P(LevelClearing, EveryLevelIsClearedWithFiveLayersAndWithOne) {
  int levels = 0;
  for (const auto& [set, number] : BuiltLevelFiles()) {
    if (set != GetParam()) continue;
    ++levels;
    const auto play = [&](int layers, int seed) {
      TempGameDir dir;  // no own levels: the bundled set is played
      SetBundledLevelDirectory(BuiltLevels);
      return PlayLevel(set, number, layers, 1, seed);
    };
    struct Run {
      int layers, seed;
    };
    for (const Run run : {Run{5, 0}, Run{5, 3}, Run{3, 5}}) {
      const Outcome outcome = play(run.layers, run.seed);
      EXPECT_TRUE(outcome.cleared) << Describe(set, number, run.layers, run.seed, outcome);
    }
    const Outcome first = play(1, 7);
    if (!first.cleared) {
      const Outcome second = play(1, 11);
      EXPECT_TRUE(second.cleared) << Describe(set, number, 1, 7, first) << "; " << Describe(set, number, 1, 11, second);
    }
  }
  EXPECT_GE(levels, 10);
}

INSTANTIATE_TEST_SUITE_P(BundledSets, LevelClearing, ::testing::Values('a', 'b', 'c', 'd', 'e'),
                         [](const ::testing::TestParamInfo<char>& info) { return std::string(1, info.param); });

}  // namespace
