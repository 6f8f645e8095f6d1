#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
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
#include "platform/machine/script_player.h"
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

  // The arguments and the environment reach the shell unquoted, so callers quote paths themselves.
  // The environment goes right before the program: either an env command that runs it, or a shell
  // command ending in a semicolon, such as a ulimit. Each call overwrites the output of the one
  // before.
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

// A line of stderr that quotes outside text (a file name, an argument) holds
// no byte that a terminal would take as a command.
bool PrintableLines(const std::string& err) {
  return std::all_of(err.begin(), err.end(), [](char b) { return b == '\n' || (b >= ' ' && b < 0x7F); });
}

TEST_F(CommandLine, BadArgumentsExitWithOneLineReason) {
  Script("bad.txt", "wait 10\nkey NoSuchKey\n");
  // Names and arguments with a line feed and terminal escapes in them.
  const std::string hostile = "\"$(printf 'a\\nb\\033]2;PWNED\\007\\033[2J')\"";
  for (const std::string& arguments : std::vector<std::string>{"--bogus", "extra", "--dir", "--script", "--headless --script missing.txt",
                                "--headless --script .", "--script bad.txt", "--dir no-such-dir --headless",
                                "--help=yes", "--record", "--replay", "--replay missing.txt", "--shots-every 100 out",
                                "--headless --replay bad.txt --shots-every 0 out", "--headless --replay bad.txt --shots-every 100",
                                "--replay bad.txt --script bad.txt", "--replay bad.txt --record r.txt",
                                "--dir " + hostile + " --headless", "--headless --record " + hostile + "/r.txt",
                                "--headless --replay " + hostile, "--headless --script " + hostile,
                                "--headless --replay bad.txt --shots-every " + hostile + " out", "--bogus" + hostile,
                                "--headless=" + hostile, "--headless --join '[::1'", "--headless --join '[::1]x'",
                                "--headless --join '[zz]:1'", "--headless --join a:b:c", "--headless --join '[::1]:'",
                                "--headless --join 1.2.3.4:0", "--headless --join 'host/x:1'", "--headless --join " + hostile,
                                "--headless --join '[::1]:'" + hostile}) {
    SCOPED_TRACE(arguments);
    const Outcome run = Start(arguments);
    EXPECT_EQ(run.status, 2);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(PrintableLines(run.err)) << run.err;
  }
  EXPECT_NE(Start("--script bad.txt").err.find("line 2"), std::string::npos);
}

// A recording that can no longer be saved (here: the file-size limit, a
// full disk as far as the writes can tell) is named on stderr, escaped.
TEST_F(CommandLine, AReplayThatCannotBeSavedIsNamedInPrintableLines) {
  std::string keys = "key Space\nwait 100\n";
  for (int i = 0; i < 400; ++i) keys += "key Home\n";
  Script("s.txt", keys + "wait 100\n");
  // The replay's first save, at the start, fits in 1024 bytes; the last
  // one, with its keys, does not.
  const Outcome run = Start("--dir ../game --script s.txt --record \"$(printf 'r\\033[2J.txt')\"",
                            "trap '' XFSZ; ulimit -f 2;");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("cannot write the replay r\\x1b[2J.txt"), std::string::npos) << run.err;
  EXPECT_TRUE(PrintableLines(run.err)) << run.err;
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
    // With these places cleared before each run, a setup.cfg found afterwards comes from this
    // case, and a desktop start had to make the data directory itself.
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
  // The first run can leave a setup.cfg here, so the directory is emptied to give the second run
  // the same starting state; only then must the pictures match byte for byte.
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
    bool heldCompactly = false;  // run in four times the replay's size (and what the program takes without it)
  };
  const std::string embedded = "file game 10 cbf29ce484222325 setup.cfg\n";
  std::string thousandShots;
  for (int i = 0; i <= 1000; ++i) thousandShots += "shot a.png\n";
  std::string singleKeys = "seed 0\n";
  while (singleKeys.size() < (std::size_t{24} << 20)) singleKeys += "byte 0\n";
  const std::vector<Case> cases{
      {"an absolute shot name", "wait 10\nshot " + victim.string() + "\nend\n", "", 2, "plain file name"},
      {"a parent shot name", "wait 10\nshot ../victim.txt\nend\n", "", 2, "plain file name"},
      {"a shot name with a byte above ASCII", "shot kuva\xc2\x9b.png\nend\n", "", 2, "plain file name"},
      {"a shot over a link", "wait 10\nshot link.png\nend\n", "", 3, "cannot write the shot"},
      {"a shot over a FIFO", "wait 10\nshot fifo.png\nend\n", "", 3, "cannot write the shot"},
      {"a shot over a file of the directory", "wait 10\nshot .bashrc\nshot pisteet.dat\nend\n", "", 2,
       "ending in .png"},
      {"a shot over a file that is no picture", "wait 10\nshot notes.png\nend\n", "", 3, "cannot write the shot"},
      {"more than a thousand shots of its own", thousandShots + "end\n", "", 2, "more than 1000 shots"},
      {"24 MiB of single keys", singleKeys + "end\n", "", 3, "", true},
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
    std::ofstream(start / "notes.png", std::ios::binary) << "keep";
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
    std::string limit = limited;
#if !defined(__SANITIZE_ADDRESS__)
    // What the program takes with an empty replay, with room to spare, and
    // four times the replay's size.
    if (c.heldCompactly) limit = "ulimit -v " + std::to_string((64 << 10) + 4 * (c.replay.size() >> 10)) + ";";
#endif
    const Outcome run = Start("--headless --replay r.txt " + c.arguments, limit);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.reason.empty()) {
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end() - 1, [](char b) { return b >= ' ' && b < 0x7F; }))
          << "printable: " << run.err;
    }
    EXPECT_EQ(Slurp(victim), "keep");
    EXPECT_EQ(Slurp(start / "notes.png"), "keep");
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
    // The 20 here is the text that the damage cases look for as data 20 in the recording, so the
    // two must change together.
    std::ofstream(root_ / "game" / "setup.cfg", std::ios::binary) << SetupCfg(1, 20, 1);
    // The waits add up to 7000 ms, and at3000.png is taken at a multiple of 500 ms, so that a
    // strip with that step holds the same moment.
    Script("s.txt", "key Space\nwait 3000\nshot at3000.png\nwait 4000\n");
    ASSERT_EQ(Start("--dir ../game --script s.txt --record r.txt").status, 3);
    replay_ = Slurp(root_ / "start" / "r.txt");
  }
  std::string replay_;
};

TEST_F(RecordedRun, DamagedReplaysExitTwoWithOneLine) {
  // Swaps the first occurrence only. A pattern that is missing fails the test, since the text
  // would otherwise go on undamaged.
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
  // The recording holds a carriage return as a backslash and an r, while \n here is the real line
  // end. Changing 20 to 21 keeps the length, so only a check of the content can find it.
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
    // Without --headless the reason must still be the replay's, so the replay has to be checked
    // before a missing display can end the run.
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
  // The pictures the shots decode to, palette and indexes, not their bytes.
  const auto picture = [](const fs::path& file) {
    const PngImage image = ReadPng(file);
    std::vector<std::uint8_t> all = image.pixels;
    for (const png_color& c : image.palette) all.insert(all.end(), {c.red, c.green, c.blue});
    return all;
  };
  const std::vector<std::uint8_t> at3000 = picture(root_ / "start" / "strip" / "shot-000006.png");
  ASSERT_EQ(at3000.size(), 800u * 600u + 3u * 256u);
  EXPECT_TRUE(at3000 == picture(root_ / "start" / "at3000.png")) << "the screen at 3000 ms";
  EXPECT_FALSE(at3000 == picture(root_ / "start" / "strip" / names.back())) << "the menu after the intro";
}

// A replay watched again renders again: its own shot replaces the picture
// it left, and only a PNG picture, or the empty file a shot not yet on the
// disk can leave after a power cut.
TEST_F(RecordedRun, AReplaysShotReplacesTheOldPicture) {
  const fs::path picture = root_ / "start" / "at3000.png";
  for (const char* old : {"\x89PNG\r\n\x1a\n an older one", ""}) {
    SCOPED_TRACE(*old == '\0' ? "an empty file" : "an older picture");
    std::ofstream(picture, std::ios::binary | std::ios::trunc) << old;
    const Outcome run = Start("--headless --replay r.txt");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadPng(picture).ok);
  }
}

// A recording lists the game's own files it did not read, so that a replay
// finds the same levels and slots, and no other file of the directory.
TEST_F(CommandLine, ARecordingNamesOnlyTheGamesOwnFiles) {
  for (const char* name : {"diary.txt", "tax-return.pdf", "taso7o.dat", "SAVE.003"})
    std::ofstream(root_ / "game" / name, std::ios::binary) << "1\r\n";
  Script("s.txt", "key Space\nwait 1000\n");
  ASSERT_EQ(Start("--dir ../game --script s.txt --record r.txt").status, 3);
  const std::string replay = Slurp(root_ / "start" / "r.txt");
  EXPECT_NE(replay.find("listed game taso7o.dat\n"), std::string::npos) << replay;
  EXPECT_NE(replay.find("listed game SAVE.003\n"), std::string::npos) << replay;
  EXPECT_EQ(replay.find("diary"), std::string::npos) << replay;
  EXPECT_EQ(replay.find("tax-return"), std::string::npos) << replay;
  EXPECT_EQ(Start("--headless --replay r.txt").status, 3);
}

// Shots every few milliseconds stop, saying so once, before they would
// leave the disk less than its margin free; the run goes on to its end.
TEST_F(RecordedRun, ShotsStopBeforeTheDiskFillsUp) {
  // A disk of the margin, a shot's most and about fifty small shots, in a
  // mount of the test's own.
  const std::uint64_t disk = (ShotsLeaveFree >> 10) + 800 + 200;
  const std::string mount = "mkdir -p strip && unshare -m sh -c 'mount -t tmpfs -o size=" + std::to_string(disk) +
                            "k tmpfs strip && exec \"$0\" \"$@\"'";
  if (Start("--version", mount).status != 0) GTEST_SKIP() << "no mount namespace here";
  const Outcome run = Start("--headless --replay r.txt --shots-every 10 strip", mount);
  EXPECT_EQ(run.status, 3);
  const auto said = run.err.find("no more shots: the disk of strip would");
  ASSERT_NE(said, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "said once: " << run.err;
  EXPECT_NE(run.err.find("less than 128 MiB free"), std::string::npos) << run.err;
}
