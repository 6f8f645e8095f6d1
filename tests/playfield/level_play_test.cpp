// The sets in play: how often the path-finding player dies in each set.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "playfield/level_files.h"
#include "support/game_files.h"
#include "support/path_player.h"

namespace {

namespace fs = std::filesystem;

const fs::path BuiltLevels = fs::path(KIEMURA_BINARY_DIR) / "levels";
constexpr std::array<char, 5> Sets{'a', 'b', 'c', 'd', 'e'};

struct Setting {
  int layers, players, growth;
  std::array<int, 8> seeds;
};

// Deaths a set, in every level of it under every seed, and the table of them.
std::array<int, 5> DeathsBySet(const Setting& setting, std::string& table) {
  std::array<int, 5> deaths{};
  for (std::size_t s = 0; s < Sets.size(); ++s) {
    table += std::string(1, Sets[s]) + ":";
    for (int number = 1; number <= 10; ++number) {
      int died = 0;
      for (const int seed : setting.seeds) {
        TempGameDir dir;  // no own levels: the bundled set is played
        SetBundledLevelDirectory(BuiltLevels);
        died += PlayLevel(Sets[s], number, setting.layers, setting.players, seed, setting.growth, false).died;
      }
      deaths[s] += died;
      table += " " + std::to_string(died);
    }
    table += " = " + std::to_string(deaths[s]) + "\n";
  }
  return deaths;
}

// A hasty player (it takes the shortest way to the food) steering one worm at
// five layers, where a long worm can always turn away through the layers, and
// steering three worms at one layer, where they crowd each other. The hardest
// sets are the deadliest: set E at least as deadly as set A at five layers,
// and with three worms each of sets D and E deadlier than each of A, B and C.
TEST(LevelPlay, TheHardestSetsAreTheDeadliest) {
  struct Case {
    Setting setting;
    bool crowded;
  };
  const std::array<Case, 2> cases{{{{5, 1, 50, {21, 22, 23, 24, 25, 26, 27, 28}}, false}, {{1, 3, 20, {31, 32, 33, 34, 35, 36, 37, 38}}, true}}};
  for (const auto& [setting, crowded] : cases) {
    SCOPED_TRACE(std::to_string(setting.players) + " worms at " + std::to_string(setting.layers) + " layers");
    std::string table;
    const auto deaths = DeathsBySet(setting, table);
    EXPECT_GE(deaths[4], deaths[0]) << table;
    if (crowded)
      for (const std::size_t hard : {3, 4})
        for (const std::size_t easy : {0, 1, 2}) EXPECT_GT(deaths[hard], deaths[easy]) << table;
    std::printf("%d worms at %d layers, deaths level by level:\n%s", setting.players, setting.layers, table.c_str());
  }
}

}  // namespace
