// pisteet.dat from outside. The table is first shown to a game whose players
// all score too little, which must rewrite it as it was read; then to a game
// of one to three players (picked by the input's bytes) with scores around
// those of the table, each typing a name of random keys. Ten entries must be
// written with a valid trailer, names at most 40 characters without a line
// feed or 26, and a table in descending order must stay so.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "core/worm_ring.h"
#include "fuzz_support.h"
#include "platform/machine/program.h"
#include "results/high_scores.h"

namespace {

using Table = decltype(HighScoreTable);

struct Generator {
  std::uint32_t x;
  std::uint32_t Next() {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  }
};

bool Descending(const Table& table) {
  for (int i = 2; i <= HighScoreEntries; ++i)
    if (table[i].Score > table[i - 1].Score) return false;
  return true;
}

bool SameTable(const Table& a, const Table& b) {
  for (int i = 1; i <= HighScoreEntries; ++i)
    if (a[i].Name.View() != b[i].Name.View() || a[i].Score != b[i].Score) return false;
  return true;
}

void CheckWritten() {
  for (const auto& entry : HighScoreTable) {
    const std::string_view name = entry.Name.View();
    Require(name.size() <= HighScoreNameLength, "a name is at most 40 characters");
    Require(name.find('\n') == std::string_view::npos && name.find('\x1A') == std::string_view::npos,
            "a name holds no line feed or 26");
  }
  const std::string file = ReadScratchFile(HighScoreFile);
  std::size_t lineFeeds = 0;
  for (const char c : file) lineFeeds += c == '\n';
  Require(lineFeeds == 2 * HighScoreEntries, "ten entries of two lines and the trailer are written");
  Require(ChecksumValid(HighScoreFile), "the rewritten table has a valid trailer");
}

// The table shown at a game's end: the players' scores and their keys.
void Show(std::string_view script, int players, const std::array<std::int32_t, PlayerSlots>& scores) {
  StartFresh(script);
  Game.PlayerCount = static_cast<std::int16_t>(players);
  for (int p = 1; p <= PlayerSlots; ++p) Game.Score[p] = scores[static_cast<std::size_t>(p - 1)];
  try {
    ShowHighScores();
  } catch (const ScriptEnded&) {
    Require(false, "the name entry ends within its script");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteScratchFile(HighScoreFile, std::string_view(reinterpret_cast<const char*>(data), size));
  Generator random{InputHash(data, size)};

  // Nobody qualifies: the table is written back as read.
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  Show("key Enter\n", PlayerSlots, {lowest, lowest, lowest});
  CheckWritten();
  const Table read = HighScoreTable;
  Show("key Enter\n", PlayerSlots, {lowest, lowest, lowest});
  Require(SameTable(HighScoreTable, read), "a table nobody enters is written back the same");

  const int players = static_cast<int>(random.Next() % 3) + 1;
  std::string script;
  for (int p = 1; p <= players; ++p) {
    const int keys = static_cast<int>(random.Next() % 60);
    for (int k = 0; k < keys; ++k) {
      const auto pick = random.Next();
      // Backspace now and then, else any byte but Enter; a 0 is an extended
      // key's and its scan code follows it, as from the keyboard.
      unsigned byte = pick % 4 == 0 ? 8 : (pick >> 2) % 256;
      if (byte == 13) byte = 10;
      script += "byte " + std::to_string(byte) + "\n";
      if (byte == 0) script += "byte " + std::to_string(random.Next() % 256) + "\n";
    }
    script += "key Enter\n";
  }
  script += "key Enter\n";
  std::array<std::int32_t, PlayerSlots> scores{};
  for (auto& score : scores) {
    const auto pick = random.Next();
    const std::int64_t near = read[static_cast<int>(pick % HighScoreEntries) + 1].Score;
    score = pick % 3 == 0 ? static_cast<std::int32_t>(random.Next() % 5000)
                          : static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                near + (pick >> 4) % 3 - 1, lowest, std::numeric_limits<std::int32_t>::max()));
  }
  Show(script, players, scores);
  CheckWritten();
  if (Descending(read)) Require(Descending(HighScoreTable), "a table in descending order stays so");
  return 0;
}
