// The game directory at its worst: read-only, full, under a file size limit,
// and odd things (directories, FIFOs, devices, dangling links) under the
// names of game files. The game must neither hang nor crash, and no file may
// be lost or left half-written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/text_file.h"
#include "playfield/level_files.h"
#include "support/game_files.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The names in a directory, hidden ones included, in order; the lock file
// the game's first write makes is left out.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() != GameDirectoryLockName) names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// How a child process ended.
struct Ending {
  bool exited = false;
  int code = -1;    // the exit status when exited
  int signal = 0;   // the signal that ended it otherwise
  double seconds = 0;
};

// Runs body in a child process of its own, ended by SIGALRM after the given
// seconds; its result is the child's exit status. A child keeps mounts and
// limits away from the test program.
Ending InChild(const std::function<int()>& body, unsigned seconds = 60) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int raw = 0;
  Ending end;
  if (pid < 0 || ::waitpid(pid, &raw, 0) != pid) return end;
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  end.exited = WIFEXITED(raw);
  end.code = end.exited ? WEXITSTATUS(raw) : -1;
  end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  return end;
}

// In the calling (child) process only: a tmpfs of the given size over dir,
// in a mount namespace of its own so that nothing outlives the process.
bool PrivateTmpfs(const fs::path& dir, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}
bool RemountReadOnly(const fs::path& dir) {
  return ::mount("none", dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
// Mounting needs privileges a test machine may not give.
bool CanMount(const fs::path& scratch) {
  fs::create_directories(scratch);
  return InChild([&] { return PrivateTmpfs(scratch, 64 * 1024) ? 0 : 1; }, 10).code == 0;
}

// Fills the file system under dir to its last byte.
void FillUp(const fs::path& dir) {
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// Past the intro, into a game, a few seconds of play and a shot.
constexpr const char* PlayScript = "key Space\nwait 6100\nkey Enter\nwait 3000\nshot play.png\nwait 500\n";

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kiemura-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(Start());
    fs::create_directory(GameDir());
    Put(Start() / "s.txt", PlayScript);
  }
  void TearDown() override {
    SetGameDirectory(".");
    SetBundledLevelDirectory({});
    std::error_code ignored;
    fs::permissions(GameDir(), fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  fs::path Start() const { return root_ / "start"; }
  fs::path GameDir() const { return root_ / "game"; }

  // The built program on the game directory, from the calling process; the
  // shell's prefix (a ulimit, say) comes first. The exit status, or 128 + the
  // signal that ended it.
  int RunGame(const std::string& prefix = "", const std::string& options = "") const {
    const std::string command = prefix + "cd '" + Start().string() + "' && exec '" KIEMURA_BINARY_DIR
                                "/kiemurakilpa' --dir '" + GameDir().string() + "' --script s.txt " + options +
                                " >/dev/null 2>'" + (root_ / "stderr").string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Stderr() const { return Slurp(root_ / "stderr"); }

  fs::path root_;
};

TEST_F(FileFaults, TheFileSizeLimitFailsWritesWithoutEndingTheGame) {
  // With no setup.cfg the game writes one at once; the limit forbids it. The
  // shot is refused too.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunGame("ulimit -f 0; "), 3) << Stderr();
    EXPECT_EQ(Entries(GameDir()), std::vector<std::string>{}) << "no file, no temporary file";
    EXPECT_EQ(Entries(Start()), std::vector<std::string>{"s.txt"});
  }
}

TEST_F(FileFaults, AReadOnlyGameDirectoryIsLeftAsItWas) {
  // Root writes through permissions: then the directory is a read-only mount.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot && !CanMount(root_ / "probe")) GTEST_SKIP() << "root, and no mounts allowed";
  for (const bool withSettings : {false, true}) {
    SCOPED_TRACE(withSettings ? "with setup.cfg" : "without setup.cfg");
    const std::string settings = SetupCfg(1, 10, 1);
    const Ending end = InChild([&] {
      if (asRoot && !PrivateTmpfs(GameDir(), 1 << 20)) return 90;
      if (withSettings) Put(GameDir() / "setup.cfg", settings);
      if (asRoot ? !RemountReadOnly(GameDir()) : (::chmod(GameDir().c_str(), 0555) != 0)) return 91;
      const int status = RunGame();
      if (Entries(GameDir()) != (withSettings ? std::vector<std::string>{"setup.cfg"} : std::vector<std::string>{}))
        return 92;
      if (withSettings && Slurp(GameDir() / "setup.cfg") != settings) return 93;
      return status;
    });
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.code, 3) << Stderr();
    EXPECT_TRUE(fs::exists(Start() / "play.png"));
    // A write that fails is said once; the game goes on.
    const std::string error = asRoot ? "Read-only file system" : "Permission denied";
    EXPECT_EQ(Stderr(), withSettings ? "" : "kiemurakilpa: cannot write setup.cfg (" + error + ")\n");
    fs::permissions(GameDir(), fs::perms::owner_all);
  }
}

// A full disk, or where no tmpfs can be mounted, a file size limit: writes
// fail part-way and every old file stays whole.
TEST_F(FileFaults, AFullFileSystemLosesNothing) {
  const bool tmpfs = CanMount(root_ / "probe");
  const Ending end = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    if (tmpfs && !PrivateTmpfs(GameDir(), 256 * 1024)) return 90;
    const std::string old = "old\r\n";
    Put(GameDir() / "pisteet.dat", old);
    if (tmpfs) {
      FillUp(GameDir());
    } else {
      rlimit small{};
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 64;  // less than a setup.cfg
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 91;
    }
    const auto before = Entries(GameDir());
    SetGameDirectory(GameDir());
    for (const bool append : {false, true}) {
      TextFile file;
      if (!(append ? file.Append("pisteet.dat") : file.Create("pisteet.dat"))) return 92;
      file.Write(std::string(64 * 1024, 'x'));
      if (file.Close().Ok()) return 96;
      if (Slurp(GameDir() / "pisteet.dat") != old) return 93;
    }
    // The game's own first write, of setup.cfg, fails the same way, and says
    // so (where the limit leaves room for its stderr).
    if (RunGame() != 3) return 94;
    if (tmpfs && Stderr() != "kiemurakilpa: cannot write setup.cfg (No space left on device)\n") return 96;
    return Entries(GameDir()) == before ? 0 : 95;
  });
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 0) << (tmpfs ? "tmpfs" : "file size limit") << "\n" << Stderr();
}

// Something that is not a plain file under a game file's name.
enum class Odd { Directory, Fifo, DanglingLink, LinkToDevZero };

void MakeOdd(const fs::path& p, Odd odd) {
  switch (odd) {
    case Odd::Directory: fs::create_directory(p); break;
    case Odd::Fifo: ::mkfifo(p.c_str(), 0644); break;
    case Odd::DanglingLink: fs::create_symlink("gone/away.cfg", p); break;
    case Odd::LinkToDevZero: fs::create_symlink("/dev/zero", p); break;
  }
}

const char* Name(Odd odd) {
  switch (odd) {
    case Odd::Directory: return "a directory";
    case Odd::Fifo: return "a FIFO";
    case Odd::DanglingLink: return "a dangling link";
    case Odd::LinkToDevZero: return "a link to /dev/zero";
  }
  return "";
}

TEST_F(FileFaults, OddThingsUnderGameFileNamesNeitherHangNorCrash) {
  // The own level set (o) has no bundled levels, so the odd taso1o.dat is the
  // only candidate for its first level. An odd lock file fails every write.
  for (const char* name : {"setup.cfg", "taso1o.dat", ".kiemurakilpa.lock"}) {
    for (const Odd odd : {Odd::Directory, Odd::Fifo, Odd::DanglingLink, Odd::LinkToDevZero}) {
      SCOPED_TRACE(std::string(name) + " as " + Name(odd));
      fs::remove_all(GameDir());
      fs::create_directory(GameDir());
      const bool settingsOdd = std::string_view(name) == "setup.cfg";
      if (!settingsOdd) Put(GameDir() / "setup.cfg", SetupCfg(1, 10, 6));
      MakeOdd(GameDir() / name, odd);
      const Ending end = InChild([&] { return RunGame("ulimit -t 60; "); }, 90);
      EXPECT_TRUE(end.exited) << "signal " << end.signal;
      EXPECT_EQ(end.code, 3) << Stderr();
      EXPECT_LT(end.seconds, 60);
      // The odd thing is still what it was, but for a link out of the game
      // directory: that is no file, and the default setup.cfg replaces it.
      const fs::file_status status = fs::symlink_status(GameDir() / name);
      switch (odd) {
        case Odd::Directory: EXPECT_TRUE(fs::is_directory(status)); break;
        case Odd::Fifo: EXPECT_TRUE(fs::is_fifo(status)); break;
        case Odd::DanglingLink: EXPECT_TRUE(fs::is_symlink(status)); break;
        case Odd::LinkToDevZero:
          if (settingsOdd) EXPECT_EQ(Slurp(GameDir() / name), SetupCfg(1, 50, 1));
          else EXPECT_TRUE(fs::is_symlink(status));
          break;
      }
      // A setup.cfg under a dangling link is written through it, where the
      // link points, once the directory there exists.
      if (settingsOdd && odd == Odd::DanglingLink) {
        EXPECT_FALSE(fs::exists(GameDir() / "gone"));
      }
      // The own set has no level then.
      if (!settingsOdd) {
        const Ending found = InChild([&] {
          Game = GameState{};
          SetGameDirectory(GameDir());
          SetBundledLevelDirectory(root_ / "no-bundled-levels");
          Game.LevelSet = 6;
          Game.LevelNumber = 1;
          FindAndLoadLevel();
          return Game.LevelsMissing ? 0 : 1;
        }, 20);
        EXPECT_EQ(found.code, 0) << "signal " << found.signal;
      }
    }
  }
}

TEST_F(FileFaults, ADanglingLinkIsWrittenThroughNotReplaced) {
  fs::create_directory(GameDir() / "kept");
  fs::create_symlink("kept/setup.cfg", GameDir() / "setup.cfg");
  EXPECT_EQ(RunGame(), 3) << Stderr();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(GameDir() / "setup.cfg")));
  EXPECT_EQ(Slurp(GameDir() / "kept" / "setup.cfg"), SetupCfg(1, 50, 1));
  EXPECT_EQ(Entries(GameDir() / "kept"), std::vector<std::string>{"setup.cfg"});
  // And a link to a file is written through as well.
  SetGameDirectory(GameDir());
  TextFile file;
  ASSERT_TRUE(file.Create("setup.cfg"));
  file.Write("new");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(GameDir() / "setup.cfg")));
  EXPECT_EQ(Slurp(GameDir() / "kept" / "setup.cfg"), "new");
}

// Links out of the game directory, as an unpacked level pack can hold: the
// files they point to are neither read (so a recording never holds them) nor
// written, and a dangling one makes no file outside.
TEST_F(FileFaults, LinksOutOfTheGameDirectoryReachNothingOutside) {
  const fs::path outside = root_ / "outside";
  const std::string secret = "SECRET-BYTES\r\n";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    fs::remove_all(GameDir());
    fs::remove_all(outside);
    fs::create_directory(GameDir());
    fs::create_directory(outside);
    if (!dangling) Put(outside / "setup.cfg", secret);
    Put(outside / "taso1a.dat", secret);
    fs::create_symlink("../outside/setup.cfg", GameDir() / "setup.cfg");
    fs::create_symlink(outside / "taso1a.dat", GameDir() / "taso1a.dat");
    EXPECT_EQ(RunGame("", "--record '" + (root_ / "replay.txt").string() + "'"), 3) << Stderr();
    EXPECT_EQ(Entries(outside), (dangling ? std::vector<std::string>{"taso1a.dat"}
                                          : std::vector<std::string>{"setup.cfg", "taso1a.dat"}));
    if (!dangling) {
      EXPECT_EQ(Slurp(outside / "setup.cfg"), secret);
    }
    EXPECT_EQ(Slurp(outside / "taso1a.dat"), secret);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(GameDir() / "setup.cfg")));
    EXPECT_EQ(Slurp(GameDir() / "setup.cfg"), SetupCfg(1, 50, 1));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(GameDir() / "taso1a.dat")));
    const std::string replay = Slurp(root_ / "replay.txt");
    EXPECT_NE(replay.find("\nend\n"), std::string::npos);
    EXPECT_EQ(replay.find("SECRET"), std::string::npos);
  }
}

// A write killed half-way leaves its temporary file; the next start removes
// it, and nothing else: not another program's hidden file, not a directory
// or a link under such a name, not a file in a subdirectory.
TEST_F(FileFaults, TemporaryFilesOfKilledWritesGoAtStart) {
  Put(GameDir() / "setup.cfg", SetupCfg(1, 10, 1));
  Put(GameDir() / ".setup.cfg.kiemurakilpa-a1B2c3", "half");
  Put(GameDir() / ".PISTEET.DAT.kiemurakilpa-zzzzzz", "half");
  const std::vector<std::string> kept{".hidden",         ".link.kiemurakilpa-aaaaaa", ".save.cfg.kiemurakilpa-abc",
                                      ".save.cfg.x1y2z3", ".sub.kiemurakilpa-bbbbbb", "setup.cfg",
                                      "sub"};
  Put(GameDir() / ".hidden", "theirs");
  Put(GameDir() / ".save.cfg.x1y2z3", "theirs");
  Put(GameDir() / ".save.cfg.kiemurakilpa-abc", "too short a tail");
  fs::create_symlink("setup.cfg", GameDir() / ".link.kiemurakilpa-aaaaaa");
  fs::create_directory(GameDir() / ".sub.kiemurakilpa-bbbbbb");
  fs::create_directory(GameDir() / "sub");
  Put(GameDir() / "sub" / ".setup.cfg.kiemurakilpa-cccccc", "half");
  EXPECT_EQ(RunGame(), 3) << Stderr();
  EXPECT_EQ(Entries(GameDir()), kept);
  EXPECT_EQ(Entries(GameDir() / "sub"), std::vector<std::string>{".setup.cfg.kiemurakilpa-cccccc"});
}

// A shot killed half-way (a PrintScreen, a script's shot) leaves its
// temporary file, by the one pattern every write uses: the next start
// removes it. The game is killed the moment a shot's temporary file appears.
TEST_F(FileFaults, AShotKilledHalfWayIsCleanedUpAtTheNextStart) {
  std::string shots = "key Space\n";
  for (int i = 0; i < 3000; ++i) shots += "shot k.png\nwait 1\n";
  Put(GameDir() / "s.txt", shots);
  Put(GameDir() / "setup.cfg", SetupCfg(1, 10, 1));
  const std::string game = "cd '" + GameDir().string() + "' && exec '" KIEMURA_BINARY_DIR
                           "/kiemurakilpa' --dir . --script s.txt >/dev/null 2>&1 </dev/null";
  // The leftover: a hidden file but the lock file.
  const auto leftover = [&] {
    for (const std::string& name : Entries(GameDir()))
      if (name.front() == '.') return name;
    return std::string();
  };
  for (int attempt = 0; attempt < 20 && leftover().empty(); ++attempt) {
    fs::remove(GameDir() / "k.png");
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, GameDir().c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", game.c_str(), static_cast<char*>(nullptr));
      ::_exit(91);
    }
    std::array<char, 4096> events{};
    for (bool seen = false; !seen;) {
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 20000) <= 0) break;
      const ssize_t n = ::read(watch, events.data(), events.size());
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(".k.png")) seen = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(watch);
  }
  const std::string left = leftover();
  ASSERT_NE(left, "") << "no shot was caught half-way";
  EXPECT_EQ(RunGame(), 3) << Stderr();
  EXPECT_FALSE(fs::exists(GameDir() / left)) << left;
}

// A game file is read up to a megabyte; what lies past it is not there.
TEST_F(FileFaults, AGameFileIsReadUpToAMegabyte) {
  constexpr std::size_t Cap = 1 << 20;
  SetGameDirectory(GameDir());
  struct Case {
    std::size_t blanks;
    std::int32_t number;  // the number after the blanks, as read: cut at the cap
  };
  for (const Case c : {Case{Cap - 4, 42}, Case{Cap - 1, 4}, Case{Cap, 0}, Case{3 * Cap, 0}}) {
    SCOPED_TRACE(c.blanks);
    Put(GameDir() / "taso1a.dat", std::string(c.blanks, ' ') + "42\r\n");
    TextFile file;
    ASSERT_TRUE(file.OpenRead("taso1a.dat"));
    EXPECT_EQ(file.ReadNumber(), c.number);
    EXPECT_TRUE(file.AtEnd());
  }
  // A file too long to read whole is not appended to: it would be cut.
  const std::string longFile(Cap + 1, 'x');
  Put(GameDir() / "pisteet.dat", longFile);
  TextFile file;
  EXPECT_FALSE(file.Append("pisteet.dat"));
  EXPECT_TRUE(file.Close().Ok()) << "nothing to write";
  EXPECT_EQ(Slurp(GameDir() / "pisteet.dat"), longFile);
}

TEST_F(FileFaults, AHugeSparseLevelFileIsPlayedFromItsStart) {
  // 6 GB of nothing behind a first cell of 5; under a 4 GB memory limit where
  // the sanitizers allow one.
  {
    std::ofstream out(GameDir() / "taso1a.dat", std::ios::binary);
    out << "5\r\n";
  }
  fs::resize_file(GameDir() / "taso1a.dat", std::uintmax_t{6} << 30);
  Put(GameDir() / "setup.cfg", SetupCfg(1, 10, 1));
  const std::string limit = Sanitized() ? "" : "ulimit -v 4194304; ";
  const Ending end = InChild([&] { return RunGame(limit); }, 120);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 3) << Stderr();
  EXPECT_LT(end.seconds, 30);
  EXPECT_EQ(Entries(GameDir()), (std::vector<std::string>{"setup.cfg", "taso1a.dat"}));
}

TEST_F(FileFaults, AShotThatCannotBeWrittenWholeLeavesNoFile) {
  static const ScreenBuffer pixels{};
  const Palette palette{};
  const fs::path shot = Start() / "a.png";
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an old shot" : "a new shot");
    if (existed) Put(shot, "old picture");
    const Ending end = InChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit small{};
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 1000;
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 91;
      return WritePngShot(shot, pixels, palette) ? 1 : 0;
    });
    EXPECT_EQ(end.code, 0) << "the write is reported as failed";
    if (existed)
      EXPECT_TRUE(Slurp(shot) == "old picture") << "the old shot is kept";
    else
      EXPECT_FALSE(fs::exists(shot));
    EXPECT_EQ(Entries(Start()), (existed ? std::vector<std::string>{"a.png", "s.txt"} : std::vector<std::string>{"s.txt"}));
  }
  // Without the limit the same shot is written whole.
  ASSERT_TRUE(WritePngShot(shot, pixels, palette));
  EXPECT_GT(fs::file_size(shot), 1000u);
  EXPECT_EQ(Entries(Start()), (std::vector<std::string>{"a.png", "s.txt"}));
}

}  // namespace
