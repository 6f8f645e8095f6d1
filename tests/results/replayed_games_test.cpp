// Whole games recorded with --record and played again from the replay: the
// built program headless gives the same shots, the replay in memory writes
// the same files, and the player's game directory is never touched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/game_flow.h"
#include "platform/replay/headless.h"
#include "platform/machine/program.h"
#include "platform/replay/replay.h"
#include "platform/machine/text_file.h"
#include "results_files.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int GameStart = 6100, StepMs = 150, BoxMs = 2000, KeyAfterBox = 300;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a directory, by name.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadAll(entry.path());
  return files;
}

// The exit status of the built program started in cwd.
int RunIn(const fs::path& cwd, const std::string& args) {
  const std::string command = "cd '" + cwd.string() + "' && '" KIEMURA_BINARY_DIR "/kiemurakilpa' " + args +
                              " >/dev/null 2>&1 </dev/null";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Attempts that each end in step `step`, each box closed with a key; gives
// the time the last box was closed.
int Attempts(TimedScript& script, int start, int count, int step) {
  int t = start;
  for (int i = 0; i < count; ++i) {
    t += StepMs * step + BoxMs + KeyAfterBox;
    script.At(t, "key Space");
  }
  return t;
}

// A game directory, a run of the script recorded from it (its shots in
// recorded/), and the replay played again headless (its shots in replayed/).
class ReplayedGame : public ::testing::Test {
 protected:
  void Record(const TimedScript& script) {
    fs::create_directories(recorded_);
    dir_.Write("s.txt", "seed 424242\n" + script.Text());
    ASSERT_EQ(RunIn(recorded_, "--dir '" + dir_.Path().string() + "' --script '" + (dir_.Path() / "s.txt").string() +
                                 "' --record '" + Replay().string() + "'"),
              3);
    fs::remove(dir_.Path() / "s.txt");
  }
  void Replayed() {
    fs::create_directories(replayed_);
    const auto before = Files(dir_.Path());
    ASSERT_EQ(RunIn(replayed_, "--dir '" + dir_.Path().string() + "' --headless --replay '" + Replay().string() + "'"), 3);
    EXPECT_EQ(Files(dir_.Path()), before) << "the game directory is byte for byte as it was";
  }
  void ExpectSameShots(int count) const {
    const auto recorded = Files(recorded_), replayed = Files(replayed_);
    EXPECT_EQ(recorded.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(replayed, recorded);
  }
  // The files the replay wrote, played in this process in its memory.
  std::map<std::string, std::string> FilesWrittenByReplay() {
    std::map<std::string, std::string> written;
    ReplayRead read = ParseReplay(ReadAll(Replay()));
    EXPECT_EQ(read.verdict.Why(), "");
    UseReplayFiles(read.script);
    fs::create_directories(work_.Path() / "in-process");
    StartHeadless(read.script, work_.Path() / "in-process");
    EXPECT_THROW(RunGame(), ScriptEnded);
    for (const auto& [name, bytes] : GameFilesInMemory()->game)
      if (bytes) written[name] = *bytes;
    KeepGameFilesInMemory(std::nullopt);
    return written;
  }
  fs::path Replay() const { return dir_.Path() / "replay.txt"; }

  TempGameDir dir_;
  TempGameDir work_;
  fs::path recorded_ = work_.Path() / "recorded", replayed_ = work_.Path() / "replayed";
};

TEST_F(ReplayedGame, OnePlayerWithDeathsAClearAndAHighScoreGivesTheSameShotsAndFiles) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));  // worm 1 dies in step 3
  dir_.Write("taso2a.dat", WallLevel(60, 2, 100));
  std::vector<std::pair<std::string, int>> table;
  for (int i = 1; i <= 10; ++i) table.emplace_back("Vanha " + std::to_string(i), -i);
  dir_.Write("pisteet.dat", TableFile(table));  // a score of 0 comes first
  TimedScript script;
  script.At(0, "key Space").At(GameStart, "key Enter").At(GameStart + 3 * StepMs + 1000, "shot death.png");
  // The second attempt: the level-clearing code in step 1 clears it in step 2.
  const int died = Attempts(script, GameStart, 1, 3);
  script.At(died + StepMs + 75, "text hyppy").At(died + 2 * StepMs + 1000, "shot clear.png");
  const int cleared = Attempts(script, died, 1, 2);
  // Level 2 left with Esc; a new game, five deaths and a name in the table.
  script.At(cleared + StepMs + 10, "key Esc").At(cleared + 3000, "shot menu.png");
  script.At(cleared + 3100, "key Enter");
  const int over = Attempts(script, cleared + 3100, 5, 3);
  for (int i = 0; i < 7; ++i) script.At(over + 100, "key Backspace");
  script.At(over + 100, "text Voittaja").At(over + 100, "key Enter").At(over + 200, "shot top.png");
  script.At(over + 300, "key Space").At(over + 400, "shot end.png");
  Record(script);
  ASSERT_NE(dir_.Read("pisteet.dat").find("Voittaja"), std::string::npos) << "the recorded game reached the table";

  Replayed();
  ExpectSameShots(5);
  const auto written = FilesWrittenByReplay();
  ASSERT_TRUE(written.contains("pisteet.dat"));
  EXPECT_EQ(written.at("pisteet.dat"), dir_.Read("pisteet.dat"));
  EXPECT_EQ(written.at("setup.cfg"), dir_.Read("setup.cfg"));
}

TEST_F(ReplayedGame, ThreePlayerSiegeGivesTheSameShots) {
  dir_.Write("setup.cfg", SetupCfg(6, 10, 1));
  // Worms 2 and 3 die in step 3 of each attempt until they are out; worm 1
  // then plays alone into its wall, steered once.
  dir_.Write("taso1a.dat", LevelFile({{36, 8, 0, 100}, {33, 10, 0, 100}, {33, 12, 0, 100}},
                                     {{{30, 8, 0, 1, 0}, {30, 10, 0, 1, 0}, {30, 12, 0, 1, 0}}}));
  TimedScript script;
  script.At(0, "key Space").At(GameStart, "key Enter").At(GameStart + 2 * StepMs + 75, "shot siege.png");
  int over = Attempts(script, GameStart, 5, 3);
  script.At(over + 2 * StepMs + 75, "shot alone.png");
  over = Attempts(script, over, 5, 6);
  script.At(over + 1000, "key x").At(over + 1500, "shot result.png").At(over + 2500, "key Space");
  script.At(over + 2600, "shot menu.png");
  Record(script);
  Replayed();
  ExpectSameShots(4);
}

TEST_F(ReplayedGame, ChangedAndRemovedFilesDoNotChangeTheReplay) {
  dir_.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));
  TimedScript script;
  script.At(0, "key Space").At(GameStart, "key Enter").At(GameStart + 2 * StepMs + 75, "shot play.png");
  const int died = Attempts(script, GameStart, 1, 3);
  script.At(died + 100, "shot next.png");
  Record(script);
  // Another level in its place, the settings gone, a level of a set added.
  dir_.Write("taso1a.dat", WallLevel(40, 3, 12));
  fs::remove(dir_.Path() / "setup.cfg");
  dir_.Write("taso3a.dat", WallLevel(10, 3, 12));
  Replayed();
  ExpectSameShots(2);
}

}  // namespace
