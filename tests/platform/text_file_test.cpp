#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/text_file.h"
#include "support/game_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A throw-away game directory with a bundled level directory beside it.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's real name over the six X's, so the pattern has to be a
    // writable string and root_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kiemura-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "game");
    fs::create_directory(root_ / "bundled");
    SetGameDirectory(root_ / "game");
    SetBundledLevelDirectory(root_ / "bundled");
  }
  void TearDown() override {
    // The settings leave the temporary tree before it is deleted, so nothing later resolves names
    // in a directory that is gone.
    SetGameDirectory(".");
    SetBundledLevelDirectory({});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Game(std::string_view name) const { return root_ / "game" / std::string(name); }
  // The names in the game directory but its lock file, in order.
  std::vector<std::string> GameEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "game"))
      if (entry.path().filename() != GameDirectoryLockName) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Bundled(std::string_view name) const { return root_ / "bundled" / std::string(name); }
  static void Put(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every number the file gives until its data ends, and a few more.
  std::vector<std::int32_t> Numbers(std::string_view bytes, int count) {
    Put(Game("numbers.dat"), bytes);
    TextFile file;
    EXPECT_TRUE(file.OpenRead("numbers.dat"));
    std::vector<std::int32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(file.ReadNumber());
    return values;
  }

  fs::path root_;
};

TEST_F(Files, NumberRule) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::int32_t> expected;
  };
  // The trailing zeros are reads past the data or after a malformed value; both give 0, so the
  // table alone does not tell them apart. A sign stands before the dollar: -$10 is -16, while $-1
  // is malformed. The literal "4\x1a" "5" is in two pieces because a hex escape would otherwise
  // take in the 5 as well.
  const std::vector<Case> cases{
      {"one a line, CR LF", "1\r\n22\r\n-3\r\n", {1, 22, -3, 0}},
      {"blank lines and leading blanks", "\r\n\r\n  \t7\r\n\r\n 8\r\n", {7, 8, 0}},
      {"LF alone and CR alone end lines", "1\n2\r3\r\n4", {1, 2, 3, 4, 0}},
      {"signs", "+5\r\n-5\r\n-0\r\n", {5, -5, 0, 0}},
      {"hexadecimal in either case", "$FF\r\n$ff\r\n-$10\r\n$7fffffff\r\n", {255, 255, -16, 2147483647}},
      {"eight hex digits are a 32-bit pattern", "$FFFFFFFF\r\n$80000000\r\n", {-1, -2147483647 - 1}},
      {"the rest of the line is skipped", "  12 and words\r\n13\tx\r\n", {12, 13, 0}},
      {"the 32-bit limits", "2147483647\r\n-2147483648\r\n", {2147483647, -2147483647 - 1}},
      {"a missing value at the end reads 0", "4", {4, 0, 0}},
      {"Ctrl-Z ends the data", "4\r\n\x1a\r\n5\r\n", {4, 0, 0}},
      {"Ctrl-Z right after a number", "4\x1a" "5\r\n", {4, 0}},
      {"a malformed run turns every later value into 0", "1\r\n12x\r\n3\r\n", {1, 0, 0}},
      {"a lone sign", "-\r\n3\r\n", {0, 0}},
      {"a lone dollar", "$\r\n3\r\n", {0, 0}},
      {"a hex digit without the dollar", "1F\r\n3\r\n", {0, 0}},
      {"a sign after the dollar", "$-1\r\n3\r\n", {0, 0}},
      {"too large a decimal", "2147483648\r\n3\r\n", {0, 0}},
      {"too small a decimal", "-2147483649\r\n3\r\n", {0, 0}},
      {"nine significant hex digits", "$100000000\r\n3\r\n", {0, 0}},
      {"a very long run of digits", std::string(40, '9') + "\r\n3\r\n", {0, 0}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The length of the expected list decides how many reads are made, so a row needs an extra 0
    // for each read past its data.
    EXPECT_EQ(Numbers(tc.bytes, static_cast<int>(tc.expected.size())), tc.expected);
  }
}

TEST_F(Files, TheErrorStateSticksForBytesAndLines) {
  Put(Game("bad.dat"), "x1\r\nk\r\nline\r\n");
  TextFile file;
  ASSERT_TRUE(file.OpenRead("bad.dat"));
  EXPECT_FALSE(file.Failed());
  EXPECT_EQ(file.ReadNumber(), 0);
  EXPECT_TRUE(file.Failed());
  // After a failure a byte read gives 26, the code of Ctrl-Z, the same as at the end of the data.
  EXPECT_EQ(file.ReadByte(), 26);
  EXPECT_EQ(file.ReadLine(), "");
  // The end is reported although two lines are unread, so a loop that runs until AtEnd stops at a
  // malformed value instead of spinning on zeros.
  EXPECT_TRUE(file.AtEnd());
  // A new opening starts clean.
  ASSERT_TRUE(file.OpenRead("bad.dat"));
  EXPECT_FALSE(file.Failed());
  EXPECT_EQ(file.ReadByte(), 'x');
}

TEST_F(Files, BytesLinesAndNumbersMixed) {
  // A key line of the settings: one byte (here a CR, or any other), then the
  // rest of the line with its CR LF skipped.
  Put(Game("mixed.dat"), "\x84\r\n\r\r\n" "\x00\r\n" "12\r\nname \xe4 x\r\nlast"s);
  TextFile file;
  ASSERT_TRUE(file.OpenRead("mixed.dat"));
  // Bytes come back as 0 to 255; as a signed char this one would be negative.
  EXPECT_EQ(file.ReadByte(), 0x84);
  file.SkipLine();
  // The key is itself a CR, followed by the line's own CR LF. ReadByte must take just the first
  // CR, or SkipLine would skip one line too many or too few.
  EXPECT_EQ(file.ReadByte(), 13);
  file.SkipLine();
  EXPECT_EQ(file.ReadByte(), 0);
  file.SkipLine();
  // ReadNumber also takes the rest of its line with the CR LF, so the next ReadLine starts at
  // "name" and not with an empty line.
  EXPECT_EQ(file.ReadNumber(), 12);
  EXPECT_EQ(file.ReadLine(), "name \xe4 x");
  EXPECT_FALSE(file.AtEnd());
  // A last line without a line end is still given whole; the end is reported only after it.
  EXPECT_EQ(file.ReadLine(), "last");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.ReadByte(), 26);
  EXPECT_EQ(file.ReadLine(), "");
}

TEST_F(Files, WriteThenReadBack) {
  {
    TextFile file;
    ASSERT_TRUE(file.Create("setup.cfg"));
    file.WriteNumber(-42);
    file.WriteLineEnd();
    file.Write("\x86\x00\x1a"s);
    file.WriteLineEnd();
    file.WriteNumber(-2147483647 - 1);
    file.WriteLineEnd();
  }  // destruction closes and commits
  EXPECT_EQ(Get(Game("setup.cfg")), "-42\r\n\x86\x00\x1a\r\n-2147483648\r\n"s);

  TextFile file;
  ASSERT_TRUE(file.Append("setup.cfg"));
  file.Write("more");
  file.WriteLineEnd();
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(Get(Game("setup.cfg")), "-42\r\n\x86\x00\x1a\r\n-2147483648\r\nmore\r\n"s);

  ASSERT_TRUE(file.Create("setup.cfg"));  // overwrite
  file.Write("new");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(Get(Game("setup.cfg")), "new");

  ASSERT_TRUE(file.Append("fresh.dat"));  // appending to nothing creates
  file.Write("a");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(Get(Game("fresh.dat")), "a");
}

TEST_F(Files, TheTargetIsUnchangedUntilClose) {
  Put(Game("pisteet.dat"), "old\r\n");
  TextFile file;
  ASSERT_TRUE(file.Create("pisteet.dat"));
  file.Write("new\r\n");
  EXPECT_EQ(Get(Game("pisteet.dat")), "old\r\n");
  ASSERT_TRUE(file.Append("pisteet.dat"));  // the first one is committed first
  EXPECT_EQ(Get(Game("pisteet.dat")), "new\r\n");
  file.Write("x");
  EXPECT_EQ(Get(Game("pisteet.dat")), "new\r\n");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(Get(Game("pisteet.dat")), "new\r\nx");
  // No temporary file is left behind.
  EXPECT_EQ(GameEntries(), std::vector<std::string>{"pisteet.dat"});
}

TEST_F(Files, AFailedWriteLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  Put(Game("save.001"), "old");
  TextFile file;
  ASSERT_TRUE(file.Create("save.001"));
  file.Write("new");
  fs::permissions(root_ / "game", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(file.Close().Ok());  // the temporary file cannot be made
  fs::permissions(root_ / "game", fs::perms::owner_all);
  EXPECT_EQ(Get(Game("save.001")), "old");
}

TEST_F(Files, AWriteCutShortLeavesTheOldFile) {
  // The file size limit makes the write of the new bytes fail half-way.
  Put(Game("pisteet.dat"), "old\r\n");
  TextFile file;
  ASSERT_TRUE(file.Create("pisteet.dat"));
  file.Write(std::string(64 * 1024, 'x'));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_FALSE(file.Close().Ok());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Get(Game("pisteet.dat")), "old\r\n");
  EXPECT_EQ(GameEntries(), std::vector<std::string>{"pisteet.dat"}) << "the temporary file is gone";
}

TEST_F(Files, ARenameThatFailsLeavesTheOldFile) {
  // The target has become a non-empty directory: the rename over it fails.
  TextFile file;
  ASSERT_TRUE(file.Create("save.002"));
  file.Write("new");
  fs::create_directories(Game("save.002") / "inside");
  EXPECT_FALSE(file.Close().Ok());
  EXPECT_TRUE(fs::is_directory(Game("save.002") / "inside"));
  EXPECT_EQ(GameEntries(), std::vector<std::string>{"save.002"}) << "and the temporary file is gone";
}

// While another program holds the game directory's lock, a write waits for
// it a few seconds, then is kept: the game reads it back as its own, the
// writes after it do not wait again, and all are written with the first
// write that has the lock. Said once on stderr.
TEST_F(Files, WritesKeptWhileTheDirectoryIsHeldLandWithTheNextOne) {
  Put(Game("save.001"), "old");
  HeldDirectoryLock held(root_ / "game");
  ASSERT_TRUE(held.Held());
  const auto seconds = [start = std::chrono::steady_clock::now()] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  ::testing::internal::CaptureStderr();
  TextFile file;
  ASSERT_TRUE(file.Create("save.001"));
  file.Write("new");
  EXPECT_TRUE(file.Close().Ok()) << "kept to be written";
  EXPECT_GE(seconds(), 2.5);
  EXPECT_LT(seconds(), 6.0);
  EXPECT_EQ(Get(Game("save.001")), "old");
  ASSERT_TRUE(file.OpenRead("save.001"));
  EXPECT_EQ(file.ReadLine(), "new");
  ASSERT_TRUE(file.Create("save.cfg"));
  file.Write("names");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_LT(seconds(), 6.5) << "the second write only tries";
  EXPECT_TRUE(CanOpenForReading("save.cfg"));
  EXPECT_FALSE(fs::exists(Game("save.cfg")));
  held.Release();
  ASSERT_TRUE(file.Create("pisteet.dat"));
  file.Write("scores");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kiemurakilpa: another program holds the game directory's lock; the game's files are written once it "
            "lets go\n");
  EXPECT_EQ(Get(Game("save.001")), "new");
  EXPECT_EQ(Get(Game("save.cfg")), "names");
  EXPECT_EQ(Get(Game("pisteet.dat")), "scores");
}

TEST_F(Files, NamesMatchWithoutRegardToCase) {
  Put(Game("pisteet.dat"), "7\r\n");
  TextFile file;
  ASSERT_TRUE(file.OpenRead("PISTEET.dat"));
  EXPECT_EQ(file.ReadNumber(), 7);
  EXPECT_TRUE(CanOpenForReading("Pisteet.DAT"));

  // Writing under another case rewrites the existing file.
  ASSERT_TRUE(file.Create("PISTEET.DAT"));
  file.Write("8");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(Get(Game("pisteet.dat")), "8");
  EXPECT_FALSE(fs::exists(Game("PISTEET.DAT")) && !fs::equivalent(Game("PISTEET.DAT"), Game("pisteet.dat")));

  // A new file is created under the name given.
  ASSERT_TRUE(file.Create("Save.CFG"));
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_EQ(GameEntries(), (std::vector<std::string>{"Save.CFG", "pisteet.dat"}));
}

TEST_F(Files, MissingFilesAndUnsafeNames) {
  Put(root_ / "outside.dat", "1\r\n");
  Put(Game("inside.dat"), "1\r\n");
  fs::create_directory(Game("adir"));
  for (const char* name : {"", "missing.dat", "../outside.dat", "..", ".", "adir", "sub/inside.dat", "..\\outside.dat",
                           "/etc/passwd"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CanOpenForReading(name));
    TextFile file;
    EXPECT_FALSE(file.OpenRead(name));
    // A failed opening leaves the same state as a malformed value, so a caller that ignores the
    // result reads zeros and 26s.
    EXPECT_TRUE(file.Failed());
    EXPECT_EQ(file.ReadNumber(), 0);
    EXPECT_EQ(file.ReadByte(), 26);
    // A missing plain name may be created, so it is left out; the other names are refused for
    // writing too.
    if (std::string_view(name) != "missing.dat") {
      EXPECT_FALSE(file.Create(name));
      EXPECT_FALSE(file.Append(name));
    }
    file.Write("x");  // harmless on a file that is not open
  }
  EXPECT_EQ(Get(root_ / "outside.dat"), "1\r\n");
  EXPECT_TRUE(fs::is_directory(Game("adir")));
}

TEST_F(Files, LevelFilesComeFromTheGameDirectoryFirst) {
  Put(Bundled("taso1a.dat"), "1\r\n");
  Put(Bundled("taso2a.dat"), "2\r\n");
  Put(Game("TASO2A.DAT"), "20\r\n");
  Put(Bundled("setup.cfg"), "1\r\n");
  constexpr LookIn Also = LookIn::AlsoBundledLevels;
  TextFile file;
  ASSERT_TRUE(file.OpenRead("taso1a.dat", Also));
  EXPECT_EQ(file.ReadNumber(), 1);
  ASSERT_TRUE(file.OpenRead("taso2a.dat", Also));
  EXPECT_EQ(file.ReadNumber(), 20);
  EXPECT_TRUE(CanOpenForReading("Taso1A.dat", Also));
  EXPECT_FALSE(CanOpenForReading("taso3a.dat", Also));
  // The bundled levels are looked at only when the reader asks for them.
  EXPECT_FALSE(CanOpenForReading("taso1a.dat"));
  EXPECT_FALSE(CanOpenForReading("setup.cfg"));
  EXPECT_TRUE(CanOpenForReading("setup.cfg", Also));
}

// A game file is a regular file in the game directory, or a link whose
// target lies inside it. A link out of it (as an unpacked level pack can
// hold) is no file: never read, never listed, and a write replaces the link
// itself, so nothing outside the directory is read or changed through it.
TEST_F(Files, ALinkCountsOnlyWhenItsTargetLiesInside) {
  Put(root_ / "outside.dat", "1\r\n");
  fs::create_directory(Game("kept"));
  struct Case {
    const char* name;
    fs::path target;  // what the link game/<name> holds
    bool inside;
    fs::path file;    // where a write through it lands when it is inside
  };
  const Case cases[] = {
      {"beside.dat", "real.dat", true, Game("real.dat")},
      {"deeper.dat", Game("kept") / "deep.dat", true, Game("kept") / "deep.dat"},
      {"chain.dat", "beside.dat", true, Game("real.dat")},
      {"chain-out.dat", "parent.dat", false, {}},  // before parent.dat is replaced
      {"parent.dat", "../outside.dat", false, {}},
      {"absolute.dat", root_ / "outside.dat", false, {}},
      {"dangling.dat", "../made-outside.dat", false, {}},
      {"through-dir.dat", "up/outside.dat", false, {}},
  };
  fs::create_directory_symlink("..", Game("up"));
  Put(Game("real.dat"), "2\r\n");
  Put(Game("kept") / "deep.dat", "2\r\n");
  for (const Case& c : cases) fs::create_symlink(c.target, Game(c.name));
  const std::vector<std::string> listed = GameFileNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CanOpenForReading(c.name), c.inside);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), c.name) != listed.end(), c.inside);
    TextFile file;
    EXPECT_EQ(file.OpenRead(c.name), c.inside);
    EXPECT_EQ(file.ReadNumber(), c.inside ? 2 : 0);
    ASSERT_TRUE(file.Create(c.name));
    file.Write("3\r\n");
    EXPECT_TRUE(file.Close().Ok());
    if (c.inside) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Game(c.name)))) << "the link stays";
      EXPECT_EQ(Get(c.file), "3\r\n");
      Put(c.file, "2\r\n");
    } else {
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Game(c.name)))) << "the link is replaced";
      EXPECT_EQ(Get(Game(c.name)), "3\r\n");
    }
  }
  EXPECT_EQ(Get(root_ / "outside.dat"), "1\r\n");
  EXPECT_FALSE(fs::exists(root_ / "made-outside.dat"));
}

}  // namespace
