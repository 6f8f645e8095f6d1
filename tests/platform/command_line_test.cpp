#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/key_script.h"
#include "platform/replay/replay.h"
#include "support/game_files.h"
#include "support/png_reader.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built program, started in its own directory with the given arguments.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kiemura-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "start");
    fs::create_directory(root_ / "game");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  Outcome Start(const std::string& arguments, const std::string& environment = "") const {
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    const std::string command = "cd '" + (root_ / "start").string() + "' && " + environment + " '" KIEMURA_BINARY_DIR "/kiemurakilpa' " +
                                arguments + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }
  void Script(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / "start" / name, std::ios::binary) << text;
  }

  fs::path root_;
};

TEST_F(CommandLine, HelpNamesEveryOption) {
  const Outcome run = Start("--help");
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--dir", "--desktop", "--headless", "--script", "--record", "--replay", "--shots-every",
                             "--help", "--version"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  EXPECT_EQ(Start("--version").status, 0);
}

TEST_F(CommandLine, BadArgumentsExitWithOneLineReason) {
  Script("bad.txt", "wait 10\nkey NoSuchKey\n");
  for (const char* arguments : {"--bogus", "extra", "--dir", "--script", "--headless --script missing.txt",
                                "--headless --script .", "--script bad.txt", "--dir no-such-dir --headless",
                                "--help=yes", "--record", "--replay", "--replay missing.txt", "--shots-every 100 out",
                                "--headless --replay bad.txt --shots-every 0 out", "--headless --replay bad.txt --shots-every 100",
                                "--replay bad.txt --script bad.txt", "--replay bad.txt --record r.txt"}) {
    SCOPED_TRACE(arguments);
    const Outcome run = Start(arguments);
    EXPECT_EQ(run.status, 2);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_NE(Start("--script bad.txt").err.find("line 2"), std::string::npos);
}

// Without a display the window is refused rather than run unseen on one of
// SDL's invisible drivers.
TEST_F(CommandLine, NoDisplayExitsTwoWithOneLineNamingHeadless) {
  for (const char* environment : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                  "env SDL_VIDEODRIVER=offscreen", "env SDL_VIDEODRIVER=dummy"}) {
    SCOPED_TRACE(environment);
    const Outcome run = Start("", environment);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
  }
}

// Where the files go: the current directory from a terminal, the player's
// data directory (made when missing) when started as the desktop entry does.
TEST_F(CommandLine, TheGameDirectoryFromATerminalAndFromTheDesktop) {
  const std::string home = "HOME='" + (root_ / "home").string() + "'";
  struct Case {
    std::string environment, arguments;
    fs::path where;
  };
  const std::vector<Case> cases{
      {"env " + home, "--headless", root_ / "start"},
      {"env " + home + " XDG_DATA_HOME='" + (root_ / "xdg").string() + "'", "--desktop --headless",
       root_ / "xdg" / "kiemurakilpa"},
      {"env -u XDG_DATA_HOME " + home, "--desktop --headless", root_ / "home" / ".local" / "share" / "kiemurakilpa"},
      {"env XDG_DATA_HOME=relative " + home, "--desktop --headless",  // not absolute: not taken
       root_ / "home" / ".local" / "share" / "kiemurakilpa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.arguments);
    fs::remove_all(root_ / "home");
    fs::remove_all(root_ / "xdg");
    fs::remove(root_ / "start" / "setup.cfg");
    const Outcome run = Start(c.arguments, c.environment);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_TRUE(fs::exists(c.where / "setup.cfg"));
  }
  EXPECT_EQ(Start("--desktop --dir game --headless").status, 2);
}

TEST_F(CommandLine, AScriptThatEndsExitsThreeWithItsShots) {
  Script("s.txt", "# the first picture\nwait 500\nshot a.png\n");
  const fs::path game = root_ / "game";
  const Outcome first = Start("--dir '" + game.string() + "' --headless --script s.txt");
  EXPECT_EQ(first.status, 3) << first.err;
  // The shot goes where the program was started, not into the game directory.
  const fs::path shot = root_ / "start" / "a.png";
  ASSERT_TRUE(fs::exists(shot));
  EXPECT_FALSE(fs::exists(game / "a.png"));
  const PngImage image = ReadPng(shot);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 600u);
  EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(image.palette.size(), 256u);

  const std::string firstBytes = Slurp(shot);
  fs::remove_all(game);
  fs::create_directory(game);
  EXPECT_EQ(Start("--dir '" + game.string() + "' --script s.txt").status, 3);  // --script implies --headless
  EXPECT_EQ(Slurp(shot), firstBytes);
}

// A replay comes from outside, as a level pack does: whatever it holds, it
// writes nothing but its shots, and those only as plain files where the
// player chose, and it is refused with one printable line before it costs
// memory or time.
TEST_F(CommandLine, HostileReplaysAreRefusedOrWriteNothingOutside) {
  const fs::path start = root_ / "start", victim = root_ / "victim.txt";
  std::string day;
  for (int i = 0; i < 49; ++i) day += "wait 86400000\n";
  // Under a memory limit the replay must be refused before it is read or
  // set up; the sanitizers reserve more address space than any limit leaves.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limited = "";
#else
  const std::string limited = "ulimit -v 600000;";
#endif
  struct Case {
    const char* what;
    std::string replay;  // written as start/r.txt, unless empty
    std::string arguments;
    int status;
    std::string reason;  // in the one line of stderr; "" for none
  };
  const std::string embedded = "file game 10 cbf29ce484222325 setup.cfg\n";
  const std::vector<Case> cases{
      {"an absolute shot name", "wait 10\nshot " + victim.string() + "\nend\n", "", 2, "plain file name"},
      {"a parent shot name", "wait 10\nshot ../victim.txt\nend\n", "", 2, "plain file name"},
      {"a shot name with a byte above ASCII", "shot kuva\xc2\x9b.png\nend\n", "", 2, "plain file name"},
      {"a shot over a link", "wait 10\nshot link.png\nend\n", "", 3, "cannot write the shot"},
      {"a shot over a FIFO", "wait 10\nshot fifo.png\nend\n", "", 3, "cannot write the shot"},
      {"a wait longer than a day", "wait 86400001\nend\n", "", 2, "longer than a day"},
      {"shots every millisecond of 49 days", day + "end\n", "--shots-every 1 strip", 2, "more than 999999"},
      {"an embedded file over the game's cap", "file game 1048577 cbf29ce484222325 setup.cfg\nend\n", "", 2,
       "larger than a game file can be"},
      {"an embedded file running past its size", embedded + "data " + std::string(200000, 'x') + "\nend\n", "", 2,
       "more than its 10 bytes"},
      {"escape bytes in a key", "key \x1b]2;PWNED\x07\nend\n", "", 2, "unknown key \"\\x1b]2;PWNED\\x07\""},
      {"escape bytes in a command", "\x1b[2J\x9b\nend\n", "", 2, "unknown command \"\\x1b[2J\\x9b\""},
      {"a command line of a megabyte", std::string(1 << 20, 'x') + "\nend\n", "", 2,
       "unknown command \"" + std::string(60, 'x') + "\" and 1048516 bytes more"},
      {"a sparse replay of a gigabyte", "", "", 2, "larger than 64 MiB"},
      {"a FIFO as the replay", "", "", 2, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(victim, std::ios::binary) << "keep";
    std::error_code ignored;
    for (const char* name : {"r.txt", "link.png", "fifo.png"}) fs::remove(start / name, ignored);
    fs::remove_all(start / "strip", ignored);
    fs::create_symlink(victim, start / "link.png");
    ASSERT_EQ(::mkfifo((start / "fifo.png").c_str(), 0600), 0);
    if (!c.replay.empty()) {
      Script("r.txt", c.replay);
    } else if (std::string(c.what).find("sparse") != std::string::npos) {
      std::ofstream(start / "r.txt", std::ios::binary) << "wait 10\n";
      fs::resize_file(start / "r.txt", std::uintmax_t{1} << 30);
    } else {
      ASSERT_EQ(::mkfifo((start / "r.txt").c_str(), 0600), 0);
    }
    const Outcome run = Start("--headless --replay r.txt " + c.arguments, limited);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.reason.empty()) {
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end() - 1, [](char b) { return b >= ' ' && b < 0x7F; }))
          << "printable: " << run.err;
    }
    EXPECT_EQ(Slurp(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(start / "link.png")) << "the link itself stays";
    EXPECT_TRUE(fs::is_fifo(start / "fifo.png"));
    EXPECT_FALSE(fs::exists(start / "strip" / "shot-000001.png"));
  }
}

}  // namespace

// A recording that cannot be written is refused at the start, saying why.
TEST_F(CommandLine, ARecordingThatCannotBeWrittenSaysWhy) {
  Script("s.txt", "key Space\n");
  const Outcome run = Start("--dir ../game --script s.txt --record nowhere/r.txt");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kiemurakilpa: cannot write the replay nowhere/r.txt (No such file or directory)\n");
}

// A short run recorded headless: the intro cut short and the main menu.
class RecordedRun : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    std::ofstream(root_ / "game" / "setup.cfg", std::ios::binary) << SetupCfg(1, 20, 1);
    Script("s.txt", "key Space\nwait 3000\nshot at3000.png\nwait 4000\n");
    ASSERT_EQ(Start("--dir ../game --script s.txt --record r.txt").status, 3);
    replay_ = Slurp(root_ / "start" / "r.txt");
  }
  std::string replay_;
};

TEST_F(RecordedRun, DamagedReplaysExitTwoWithOneLine) {
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = replay_;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"cut in an embedded file", replay_.substr(0, replay_.find("data") + 40), "cut short"},
      {"its end line gone", replay_.substr(0, replay_.rfind("end")), "cut short"},
      {"a byte of setup.cfg changed", replaced("data 20\\r", "data 21\\r"), "garbled"},
      {"a broken escape", replaced("data 20\\r", "data 20\\q"), "garbled"},
      {"a line lost", replaced("data 20\\r\n", ""), "cut short or garbled"},
      {"a command after the end", replay_ + "key a\n", "after the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Script("damaged.txt", c.text);
    for (const char* arguments : {"--headless --replay damaged.txt", "--replay damaged.txt"}) {
      const Outcome run = Start(arguments);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_NE(run.err.find("the replay damaged.txt is"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
  }
}

TEST_F(RecordedRun, ShotsEveryGiveTheScreenAtEachStepOfGameTime) {
  ASSERT_EQ(Start("--headless --replay r.txt --shots-every 500 strip").status, 3);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / "start" / "strip")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The run ends where the game's wait that passed the script's end ends.
  const std::uint32_t end = ParseKeyScript(replay_).endTime;
  ASSERT_GE(end, 7000u);
  ASSERT_EQ(names.size(), end / 500);
  EXPECT_EQ(names.front(), "shot-000001.png");
  const std::string at3000 = Slurp(root_ / "start" / "strip" / "shot-000006.png");
  EXPECT_TRUE(at3000 == Slurp(root_ / "start" / "at3000.png")) << "the screen at 3000 ms";
  EXPECT_FALSE(at3000 == Slurp(root_ / "start" / "strip" / names.back())) << "the menu after the intro";
}
