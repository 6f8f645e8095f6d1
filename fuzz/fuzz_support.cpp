#include "fuzz_support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/game_flow.h"
#include "core/game_state.h"
#include "core/worm_ring.h"
#include "platform/replay/headless.h"
#include "platform/machine/program.h"
#include "platform/machine/text_file.h"
#include "playfield/field_geometry.h"

namespace {

namespace fs = std::filesystem;

// Made on first use, removed at exit.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kiemura-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("kiemura fuzz: mkdtemp");
      std::abort();
    }
    dir = pattern;
    SetGameDirectory(dir);
    SetBundledLevelDirectory(dir / "no-bundled-levels");
  }
  ~Scratch() {
    // With an error code remove_all reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

const fs::path& ScratchDir() { return TheScratch().dir; }

void UseBundledLevels(bool on) {
  SetBundledLevelDirectory(on ? fs::path(KIEMURA_LEVELS_DIR) : ScratchDir() / "no-bundled-levels");
}

void WriteScratchFile(std::string_view name, std::string_view bytes) {
  std::ofstream out(ScratchDir() / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadScratchFile(std::string_view name) {
  std::ifstream in(ScratchDir() / std::string(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void StartFresh(std::string_view script) {
  ScratchDir();
  Game = GameState{};
  // Shots, if any, land in the scratch directory.
  Require(StartHeadless(script, ScratchDir()).Ok(), "the harness's own script is taken");
}

void Require(bool holds, std::string_view what, const char* file, int line) {
  if (holds) return;
  // A string_view need not end in a zero byte, hence the explicit length.
  std::fprintf(stderr, "%s:%d: invariant broken: %.*s\n", file, line, static_cast<int>(what.size()), what.data());
  std::abort();
}

std::uint32_t InputHash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

std::string SteeringScript(std::uint32_t seed, int steps, int stepMs) {
  std::string script;
  // Setting the low bit makes seeds 6 and 7 give the same script.
  std::uint32_t x = seed | 1u;
  for (int i = 0; i < steps; ++i) {
    x = x * 1664525u + 1013904223u;
    // Taken from the top byte, as the low bits of such a generator repeat after few steps.
    const int pick = static_cast<int>((x >> 24) % 24);
    if (pick < 18) {
      const auto slot = static_cast<std::size_t>(pick % 6);
      // Pick 13 is slot 1 of player 3: 13 % 6 and 13 / 6 + 1.
      script += "byte " + std::to_string(Game.KeyBindings[slot][pick / 6 + 1]) + "\n";
    } else if (pick == 18) {
      script += "key F1\n";
    } else if (pick == 19) {
      script += "key F3\n";
    }
    script += "wait " + std::to_string(stepMs) + "\n";
  }
  return script;
}

void CheckPlayState() {
  const int layers = LayersInPlay();
  Require(Game.HeadIndex >= 0 && Game.HeadIndex < RingLength, "HeadIndex in the ring");
  // Past 10 only in the step that cleared the level: a second worm may eat
  // the food placed after the ninth, or a food cell of the level file.
  Require(Game.FoodNumber >= 1 && (Game.FoodNumber <= 10 || Game.LevelCleared), "FoodNumber 1..10");
  for (int p = 1; p <= PlayersInPlay(); ++p) {
    Require(Game.DirX[p] >= -1 && Game.DirX[p] <= 1 && Game.DirY[p] >= -1 && Game.DirY[p] <= 1, "steps -1..1");
    Require(Game.CurrentLayer[p] >= 0 && Game.CurrentLayer[p] < layers, "CurrentLayer in play");
    // A player who is out has no head to check, but the steps and layer above must still be in
    // range.
    if (Game.PlayerOut[p] != 0) continue;
    const RingCell head = RingEntry(p, Game.HeadIndex);
    Require(head.column >= 1 && head.column <= FieldColumns && head.row >= 1 && head.row <= FieldRows,
            "head on the field");
    Require(head.layer >= 0 && head.layer < layers, "head in a layer in play");
    if (!Game.SomeoneDied)
      Require(Game.Field[head.column][head.row][static_cast<std::size_t>(head.layer)] == p, "the head's cell holds its worm");
  }
}

void PlaySteps(int steps) {
  try {
    for (int i = 0; i < steps && !Game.SomeoneDied && !Game.LevelCleared; ++i) {
      RunStep();
      CheckPlayState();
    }
    // Inside the try as well, since the script may run out here; if it ended during a step, the
    // box is skipped.
    if (Game.SomeoneDied || Game.LevelCleared) EndOfAttemptBox();
  } catch (const ScriptEnded&) {
  }
}
