// The files a game directory holds for its players, at their worst: one the
// player cannot read, and two games writing into one directory at once. The
// built program on key scripts, judged by the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "menus/settings.h"
#include "platform/machine/machine.h"
#include "platform/machine/program.h"
#include "results/high_scores.h"
#include "results/save_screens.h"
#include "results_files.h"
#include "results_screens.h"
#include "support/program_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The intro is cut with a key and a game started with Enter at 6100 ms; at
// Speed 10 a step takes 150 ms and worm 1 dies in step 3 of the wall level.
// A death's box shows until 2000 ms after it; a key then closes it.
constexpr int GameStart = 6100, DeathAfter = 3 * 150 + 2000 + 300;

// One player's game: a death, a save into the slot under the name, four more
// deaths, the name typed into the top ten, back in the menu; then Esc quits.
TimedScript SaveThenTopTen(int slot, const std::string& name) {
  TimedScript script;
  script.At(0, "key Space").At(GameStart, "key Enter");
  int t = GameStart + DeathAfter;
  script.At(t, "key s");
  for (int i = 0; i < slot; ++i) script.At(t + 100, "key Down");
  script.At(t + 150, "key Enter").At(t + 200, "text " + name).At(t + 250, "key Enter");
  t += 250;
  for (int i = 0; i < 4; ++i) script.At(t += DeathAfter, "key Space");
  for (int i = 0; i < 7; ++i) script.At(t + 100, "key Backspace");
  script.At(t + 100, "text " + name).At(t + 100, "key Enter");
  script.At(t + 300, "key Space").At(t + 1000, "key Esc");
  return script;
}

std::vector<std::pair<std::string, int>> OldTable() {
  std::vector<std::pair<std::string, int>> table;
  for (int i = 1; i <= 10; ++i) table.emplace_back("Vanha " + std::to_string(i), -i);
  return table;
}

// The command that runs the program on the directory's script s.txt, its
// stderr into errors; any user can run it.
std::string Command(const TempGameDir& dir, const fs::path& errors) {
  return "cd '" + dir.Path().string() + "' && exec '" + ProgramAnyoneCanRun() + "' --dir . --script s.txt" +
         " >/dev/null 2>'" + errors.string() + "' </dev/null";
}

// Starts the command in a child process, as the user nobody when the test
// runs as root (root reads every file), so that a file of mode 0600 is one
// the game cannot read. With a gate (a pipe) the child waits until the
// gate's writing end is closed in every other process.
pid_t Start(const std::string& command, bool asNobody, const std::array<int, 2>* gate = nullptr) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    char byte = 0;
    if (gate) {
      ::close((*gate)[1]);
      while (::read((*gate)[0], &byte, 1) < 0 && errno == EINTR) {
      }
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(91);
  }
  return pid;
}

// The child's exit status; a child still running after a minute is killed,
// so a game stuck on the lock fails the test instead of hanging it.
int Wait(pid_t pid) {
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int raw = 0;
  while (::waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that exists but cannot be read is never written over: the game
// plays with defaults in memory for it, keeps the slot or the table it holds
// from being saved over, and says so once on stderr.
TEST(SharedFiles, AFileThatCannotBeReadIsLeftAsItIs) {
  const bool root = ::geteuid() == 0;
  for (const char* name : {"setup.cfg", "pisteet.dat", "save.cfg", "save.001"}) {
    SCOPED_TRACE(name);
    TempGameDir dir;
    TempGameDir work;
    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(work.Path(), fs::perms::all);
    dir.Write("setup.cfg", SetupCfg(1, 10, 1));
    dir.Write("taso1a.dat", WallLevel(33, 8, 100));
    dir.Write("pisteet.dat", TableFile(OldTable()));
    dir.Write("save.cfg", CrLfLines({"Vanha", "vapaa", "vapaa", "vapaa", "vapaa"}));
    dir.Write("save.001", SaveFile({1, 10, 3, 1, 7, 2, 0, 5, 0, 5, 5, 1}));
    // Slot 1 is the one saved into, over the old save. Without its
    // setup.cfg the game runs at another speed: then the menu is quit at once.
    const std::string_view file = name;
    dir.Write("s.txt", file == "setup.cfg" ? "key Space\nwait 6100\nkey Esc\n" : SaveThenTopTen(1, "Uusi").Text());
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::permissions(entry.path(), fs::perms::all);
    const std::string before = dir.Read(name);
    fs::permissions(dir.Path() / name, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);

    const int status = Wait(Start(Command(dir, work.Path() / "errors"), root));
    // With the default table a score of 0 enters nothing, and the rest of the
    // script plays on in the menu.
    if (file != "pisteet.dat") {
      EXPECT_EQ(status, 0) << Slurp(work.Path() / "errors");
    }

    fs::permissions(dir.Path() / name, fs::perms::owner_all);
    EXPECT_EQ(dir.Read(name), before) << "byte for byte as it was";
    const std::string errors = Slurp(work.Path() / "errors");
    EXPECT_EQ(errors.rfind("kiemurakilpa: cannot read " + std::string(name) + " (", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // The other files are played and written as ever.
    if (file == "setup.cfg") continue;
    const std::string table = dir.Read("pisteet.dat");
    if (file != "pisteet.dat") {
      EXPECT_EQ(table.rfind("Uusi\r\n0\r\n", 0), 0u) << table;
    }
    EXPECT_EQ(dir.Read("setup.cfg"), SetupCfg(1, 10, 1));
    const bool slotKept = file == "save.cfg" || file == "save.001";
    EXPECT_EQ(dir.Read("save.cfg").substr(0, 6), slotKept ? "Vanha\r" : "Uusi\r\n");
  }
}

// How many times the text stands in the bytes.
int Count(const std::string& bytes, std::string_view text) {
  int n = 0;
  for (auto at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// Waits up to the given seconds until the file holds the text.
bool WaitForText(const fs::path& file, std::string_view text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (Slurp(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

constexpr std::string_view HeldLine = "another program holds the game directory's lock";

// Another program holds the game directory's lock (a game stopped with Ctrl-Z
// in the middle of a write, say): the game neither hangs nor writes past it.
// Each write waits a few seconds at most; the game plays on with what it was
// to write, reads it back as its own, and tries again at the quit, where what
// it still cannot write is named. Let go meanwhile, everything lands as if the
// lock had never been held.
TEST(SharedFiles, AHeldLockNeitherHangsAGameNorIsWrittenPast) {
  for (const bool letGo : {false, true}) {
    SCOPED_TRACE(letGo ? "let go while the game waits" : "held throughout");
    TempGameDir dir;
    TempGameDir work;
    dir.Write("setup.cfg", SetupCfg(1, 10, 1));
    dir.Write("taso1a.dat", WallLevel(33, 8, 100));
    const std::string table = TableFile(OldTable()), slots = CrLfLines({"Vanha", "vapaa", "vapaa", "vapaa", "vapaa"});
    dir.Write("pisteet.dat", table);
    dir.Write("save.cfg", slots);
    dir.Write("s.txt", SaveThenTopTen(1, "Uusi").Text());
    HeldDirectoryLock held(dir.Path());
    ASSERT_TRUE(held.Held());
    const fs::path errorsFile = work.Path() / "errors";
    const auto start = std::chrono::steady_clock::now();
    const pid_t game = Start(Command(dir, errorsFile), false);
    if (letGo) {
      EXPECT_TRUE(WaitForText(errorsFile, HeldLine, 30));
      held.Release();
    }
    const int status = Wait(game);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string errors = Slurp(errorsFile);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_LT(seconds, 20) << "a few seconds for a wait, never for good";
    EXPECT_EQ(Count(errors, HeldLine), 1) << errors;
    const std::string saved = SaveFile({1, 10, 4, 1, 0, 4, 0, 5, 0, 5, 5, 1});
    if (!letGo) {
      EXPECT_EQ(Count(errors, "still locked by another program; not written: "), 1) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
      EXPECT_EQ(dir.Read("save.cfg"), slots);
      EXPECT_FALSE(dir.Has("save.001"));
      EXPECT_EQ(dir.Read("pisteet.dat"), table);
    } else {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
      EXPECT_EQ(dir.Read("save.cfg"), CrLfLines({"Uusi", "vapaa", "vapaa", "vapaa", "vapaa"})) << errors;
      EXPECT_EQ(dir.Read("save.001"), saved);
      EXPECT_EQ(dir.Read("pisteet.dat").rfind("Uusi\r\n0\r\n", 0), 0u);
    }
    EXPECT_EQ(dir.Read("setup.cfg"), SetupCfg(1, 10, 1));
  }
}

// A game directory others may write into but not read (mode 0733, and 0333
// for its owner): the lock is taken there as anywhere, so a game there never
// writes past another's lock, and writes as ever once it is free.
TEST(SharedFiles, AWriteOnlyGameDirectoryIsWrittenUnderItsLock) {
  const bool root = ::geteuid() == 0;
  TempGameDir dir;
  TempGameDir work;
  fs::permissions(work.Path(), fs::perms::all);
  dir.Write("s.txt", "key Space\nwait 6100\nkey Esc\n");
  fs::permissions(dir.Path() / "s.txt", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  HeldDirectoryLock held(dir.Path());
  ASSERT_TRUE(held.Held());
  using fs::perms;
  const perms writeOnly = root ? perms::owner_all | perms::group_write | perms::group_exec | perms::others_write |
                                     perms::others_exec
                               : perms::owner_write | perms::owner_exec | perms::group_write | perms::group_exec |
                                     perms::others_write | perms::others_exec;
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "held by another" : "free");
    if (!locked) held.Release();
    fs::permissions(dir.Path(), writeOnly);
    const int status = Wait(Start(Command(dir, work.Path() / "errors"), root));
    fs::permissions(dir.Path(), perms::owner_all);
    const std::string errors = Slurp(work.Path() / "errors");
    EXPECT_EQ(status, 0) << errors;
    if (locked) {
      EXPECT_FALSE(dir.Has("setup.cfg")) << "nothing is written without the lock";
      EXPECT_EQ(Count(errors, HeldLine), 1) << errors;
    } else {
      EXPECT_EQ(dir.Read("setup.cfg"), SetupCfg(1, 50, 1)) << errors;
      EXPECT_EQ(errors, "");
    }
  }
}

// Two games in one directory, both saving and both entering the top ten.
// Both start at one moment, held at a gate, so they play side by side, each
// reading save.cfg before the other's save is written.
TEST(SharedFiles, TwoGamesInOneDirectoryLoseNothing) {
  TempGameDir dir;
  TempGameDir work;
  dir.Write("setup.cfg", SetupCfg(1, 10, 1));
  dir.Write("taso1a.dat", WallLevel(33, 8, 100));
  dir.Write("pisteet.dat", TableFile(OldTable()));
  dir.Write("save.cfg", CrLfLines({"vapaa", "vapaa", "vapaa", "vapaa", "vapaa"}));
  fs::create_directories(work.Path() / "a");
  fs::create_directories(work.Path() / "b");
  TempGameDir& scripts = work;
  scripts.Write("a/s.txt", SaveThenTopTen(1, "Aamu").Text());
  scripts.Write("b/s.txt", SaveThenTopTen(2, "Ilta").Text());

  const auto run = [&](const char* who) {
    return "exec '" KIEMURA_BINARY_DIR "/kiemurakilpa' --dir '" + dir.Path().string() + "' --script '" +
           (work.Path() / who / "s.txt").string() + "' >/dev/null 2>'" + (work.Path() / who / "errors").string() +
           "' </dev/null";
  };
  std::array<int, 2> gate{};
  ASSERT_EQ(::pipe2(gate.data(), O_CLOEXEC), 0);
  const pid_t a = Start(run("a"), false, &gate);
  const pid_t b = Start(run("b"), false, &gate);
  ::close(gate[1]);
  ::close(gate[0]);
  EXPECT_EQ(Wait(a), 0) << Slurp(work.Path() / "a" / "errors");
  EXPECT_EQ(Wait(b), 0) << Slurp(work.Path() / "b" / "errors");

  EXPECT_EQ(dir.Read("save.cfg"), CrLfLines({"Aamu", "Ilta", "vapaa", "vapaa", "vapaa"}))
      << Slurp(work.Path() / "a" / "errors") << Slurp(work.Path() / "b" / "errors");
  // One player, level 1, Speed 10, four saves left, 4 lives.
  EXPECT_EQ(dir.Read("save.001"), SaveFile({1, 10, 4, 1, 0, 4, 0, 5, 0, 5, 5, 1}));
  EXPECT_EQ(dir.Read("save.002"), SaveFile({1, 10, 4, 1, 0, 4, 0, 5, 0, 5, 5, 1}));
  // Both scores of 0, in the order the games wrote them.
  const std::string table = dir.Read("pisteet.dat");
  auto expected = OldTable();
  const bool aFirst = table.rfind("Aamu", 0) == 0;
  expected.insert(expected.begin(), {{aFirst ? "Aamu" : "Ilta", 0}, {aFirst ? "Ilta" : "Aamu", 0}});
  expected.resize(10);
  EXPECT_EQ(table, TableFile(expected));
}

// The game directory on disk as a failing disk or a second game would leave
// it: reads of the names in failing fail with EIO, and the files in
// otherGame are written, as another game in the directory would have, just
// before this game next takes the directory's lock.
class ArrangedDisk final : public GameFileStore {
 public:
  explicit ArrangedDisk(const fs::path& dir) : dir_(dir), disk_(dir) {}
  std::set<std::string> failing;
  std::map<std::string, std::string> otherGame;
  std::function<void()> afterWrite = [] {};

  std::unique_ptr<GameDirectoryLock> Lock() override {
    for (const auto& [name, bytes] : otherGame) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    otherGame.clear();
    return disk_.Lock();
  }
  FileKind Kind(FilePlace place, const std::string& name) override { return disk_.Kind(place, name); }
  std::vector<std::string> Names(FilePlace place) override { return disk_.Names(place); }
  FileRead Read(FilePlace place, const std::string& name) override {
    if (!failing.contains(name)) return disk_.Read(place, name);
    FileRead read;
    read.result = FileRead::Result::Unreadable;
    read.verdict = Verdict::Failed(std::strerror(EIO));
    return read;
  }
  Verdict Write(const std::string& name, std::string_view bytes) override {
    Verdict written = disk_.Write(name, bytes);
    afterWrite();
    return written;
  }

 private:
  fs::path dir_;
  DiskFiles disk_;
};

// A game directory of its own whose files the game reads and writes through
// an ArrangedDisk while the test lasts.
class ArrangedFiles : public ::testing::Test {
 protected:
  void Arrange() {
    auto store = std::make_unique<ArrangedDisk>(dir_.Path());
    disk_ = store.get();
    TheMachine().files->KeepElsewhere(std::move(store));
  }
  void TearDown() override { TheMachine().files->KeepElsewhere(nullptr); }

  TempGameDir dir_;
  ArrangedDisk* disk_ = nullptr;
};

// A running game of one player with a score of 500, as the save screen and
// the top ten find it.
void RunningGame() {
  Game.PlayerCount = 1;
  Game.LevelNumber = 1;
  Game.Speed = 10;
  Game.SavesLeft = 5;
  Game.GameMode = 1;
  Game.Score[1] = 500;
  Game.Lives[1] = 3;
  Game.LayerCount = 1;
  Game.LevelSet = 1;
}

// Slot 1 saved under "Uusi"; the top ten entered as "Uusi".
const std::string SaveIntoSlot1 = "key Down\nkey Enter\ntext Uusi\nkey Enter\nkey Esc";
const std::string EnterTopTen = Repeated("key Backspace", 7) + "text Uusi\nkey Enter\nkey Space";

void Play(const std::string& file) {
  if (file == "setup.cfg") {
    InitSettings();
    Game.Speed = 70;
    SaveSettings();
  } else if (file == "pisteet.dat") {
    ShowHighScores();
  } else {
    SaveGameScreen();
  }
}

// The same as AFileThatCannotBeReadIsLeftAsItIs, with the error injected: a
// read of the file fails with EIO, however privileged the test runs.
TEST_F(ArrangedFiles, AFileWhoseReadFailsIsLeftAsItIs) {
  const std::string setup = SetupCfg(1, 10, 1), table = TableFile(OldTable()),
                    slots = CrLfLines({"Vanha", "vapaa", "vapaa", "vapaa", "vapaa"}),
                    save = SaveFile({1, 10, 3, 1, 7, 2, 0, 5, 0, 5, 5, 1});
  for (const char* name : {"setup.cfg", "pisteet.dat", "save.cfg", "save.001"}) {
    SCOPED_TRACE(name);
    const std::string file = name;
    dir_.Write("taso1a.dat", WallLevel(33, 8, 100));
    dir_.Write("setup.cfg", setup);
    dir_.Write("pisteet.dat", table);
    dir_.Write("save.cfg", slots);
    dir_.Write("save.001", save);
    FreshGame(file == "pisteet.dat" ? EnterTopTen : SaveIntoSlot1);
    RunningGame();
    Arrange();
    disk_->failing = {file};
    ::testing::internal::CaptureStderr();
    Play(file);
    Play(file);  // met again, still said once
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "kiemurakilpa: cannot read " + file + " (Input/output error): it is left as it is\n");
    EXPECT_EQ(dir_.Read("setup.cfg"), setup);
    EXPECT_EQ(dir_.Read("pisteet.dat"), table);
    EXPECT_EQ(dir_.Read("save.cfg"), slots);
    EXPECT_EQ(dir_.Read("save.001"), save);
    if (file == "setup.cfg") {
      EXPECT_EQ(Game.Speed, 70) << "the game plays on with what it has in memory";
    } else if (file != "pisteet.dat") {
      EXPECT_EQ(Game.SavesLeft, 5) << "nothing was saved";
    }
  }
}

// Another game in the directory writes between this game's reading of a
// shared file and its own write: both games' changes are kept.
TEST_F(ArrangedFiles, AnotherGamesWriteInBetweenIsKept) {
  // The top ten: the other game entered "Ilta" with 600 meanwhile.
  dir_.Write("pisteet.dat", TableFile(OldTable()));
  FreshGame(EnterTopTen);
  RunningGame();
  Arrange();
  auto theirs = OldTable();
  theirs.insert(theirs.begin(), {"Ilta", 600});
  theirs.resize(10);
  disk_->otherGame["pisteet.dat"] = TableFile(theirs);
  ShowHighScores();
  auto both = theirs;
  both.insert(both.begin() + 1, {"Uusi", 500});
  both.resize(10);
  EXPECT_EQ(dir_.Read("pisteet.dat"), TableFile(both));

  // The saves: the other game saved into slot 2 meanwhile; this one saves into
  // slot 1, over an old save, and changes only slot 1's line. After every
  // write (where a killed game would stop) slot 1's name and file agree: the
  // old name never shows with the new save, nor the new name with the old.
  dir_.Write("taso1a.dat", WallLevel(33, 8, 100));
  dir_.Write("save.cfg", CrLfLines({"Vanha", "vapaa", "vapaa", "vapaa", "vapaa"}));
  const std::string old = SaveFile({1, 30, 2, 1, 7, 1, 0, 5, 0, 5, 5, 1});
  const std::string ours = SaveFile({1, 10, 4, 1, 500, 3, 0, 0, 0, 0, 1, 1});
  const std::string their = SaveFile({1, 20, 4, 1, 0, 5, 0, 5, 0, 5, 5, 1});
  dir_.Write("save.001", old);
  FreshGame(SaveIntoSlot1);
  RunningGame();
  Arrange();
  disk_->otherGame["save.cfg"] = CrLfLines({"Vanha", "Ilta", "vapaa", "vapaa", "vapaa"});
  disk_->otherGame["save.002"] = their;
  std::vector<std::string> slot1;
  disk_->afterWrite = [&] {
    const std::string names = dir_.Read("save.cfg"), file = dir_.Read("save.001");
    slot1.push_back(names.substr(0, names.find('\r')));
    if (slot1.back() == "Vanha") {
      EXPECT_EQ(file, old);
    } else if (slot1.back() == "Uusi") {
      EXPECT_EQ(file, ours);
    }
  };
  SaveGameScreen();
  EXPECT_EQ(slot1.front(), "vapaa") << "the slot is free while its file changes";
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"Uusi", "Ilta", "vapaa", "vapaa", "vapaa"}));
  EXPECT_EQ(dir_.Read("save.001"), ours);
  EXPECT_EQ(dir_.Read("save.002"), their);

  // A slot whose save is gone is freed, unless the other game saved into it
  // meanwhile.
  dir_.Write("save.cfg", CrLfLines({"Uusi", "Kadonnut", "vapaa", "vapaa", "vapaa"}));
  fs::remove(dir_.Path() / "save.002");
  FreshGame("key Esc");
  Arrange();
  disk_->otherGame["save.cfg"] = CrLfLines({"Uusi", "Ilta", "vapaa", "vapaa", "vapaa"});
  disk_->otherGame["save.002"] = their;
  SaveGameScreen();
  EXPECT_EQ(dir_.Read("save.cfg"), CrLfLines({"Uusi", "Ilta", "vapaa", "vapaa", "vapaa"}));
}

}  // namespace
