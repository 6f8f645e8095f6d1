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

// Runs a level in each setting: enough that the order of the sets is not
// the luck of a few seeds.
constexpr std::size_t PlaySeeds = 24;

struct Setting {
  int layers, players, growth;
  std::array<int, PlaySeeds> seeds;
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

// N seeds in a row from `first`.
template <std::size_t N>
std::array<int, N> Seeds(int first) {
  std::array<int, N> seeds{};
  for (std::size_t k = 0; k < N; ++k) seeds[k] = first + static_cast<int>(k);
  return seeds;
}

// Each set deadlier than the one before it.
void ExpectDeathsRise(const Setting& setting) {
  std::string table;
  const auto deaths = DeathsBySet(setting, table);
  for (std::size_t s = 1; s < Sets.size(); ++s)
    EXPECT_LT(deaths[s - 1], deaths[s]) << "set " << static_cast<char>(Sets[s] - 'a' + 'A') << " is not deadlier than set "
                                        << static_cast<char>(Sets[s - 1] - 'a' + 'A') << ", deaths level by level:\n"
                                        << table;
  std::printf("%d worms at %d layers, deaths level by level:\n%s", setting.players, setting.layers, table.c_str());
}

// A hasty player (it takes the shortest way to the food) steering one long
// worm at five layers: it dies only where the layers hold it in, in regions
// joined by few narrow ways that its own body fills.
TEST(LevelPlay, WithOneWormAtFiveLayersEachSetIsDeadlierThanTheOneBefore) {
  ExpectDeathsRise({5, 1, 100, Seeds<PlaySeeds>(21)});
}

// The same player steering three worms at one layer, where they crowd each
// other on the top layer.
TEST(LevelPlay, WithThreeWormsAtOneLayerEachSetIsDeadlierThanTheOneBefore) {
  ExpectDeathsRise({1, 3, 20, Seeds<PlaySeeds>(31)});
}

}  // namespace
