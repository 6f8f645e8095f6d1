// The remembered window: where its file lives, what of a file is taken, and
// how a remembered size is fitted to a smaller screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_memory.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set, or unset, for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(WindowMemory, LivesInTheConfigDirectory) {
  struct Case {
    const char* config;
    const char* home;
    fs::path file;
  };
  const std::vector<Case> cases{
      {"/cfg", "/home/p", "/cfg/kiemurakilpa/window.cfg"},
      {nullptr, "/home/p", "/home/p/.config/kiemurakilpa/window.cfg"},
      {"", "/home/p", "/home/p/.config/kiemurakilpa/window.cfg"},
      {"relative/cfg", "/home/p", "/home/p/.config/kiemurakilpa/window.cfg"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "(unset)");
    const ScopedEnv config("XDG_CONFIG_HOME", c.config), home("HOME", c.home);
    EXPECT_EQ(WindowMemoryFile(), c.file);
  }
}

TEST(WindowMemory, OnlyItsOwnWholeFileIsTaken) {
  const WindowMemory memory{1000, 700, true};
  EXPECT_EQ(ParseWindowMemory(WindowMemoryText(memory)), memory);
  EXPECT_EQ(ParseWindowMemory(WindowMemoryText({400, 300, false})), (WindowMemory{400, 300, false}));
  const std::vector<std::pair<const char*, std::string>> refused{
      {"empty", ""},
      {"cut short", "kiemurakilpa window 1\nwidth 1000\nheight 700\nfullscr"},
      {"no last line end", "kiemurakilpa window 1\nwidth 1000\nheight 700\nfullscreen 1"},
      {"another program's", "[window]\nwidth=1000\nheight=700\n"},
      {"another version", "kiemurakilpa window 2\nwidth 1000\nheight 700\nfullscreen 1\n"},
      {"lines in another order", "kiemurakilpa window 1\nheight 700\nwidth 1000\nfullscreen 1\n"},
      {"a line more", "kiemurakilpa window 1\nwidth 1000\nheight 700\nfullscreen 1\nx\n"},
      {"a sign", "kiemurakilpa window 1\nwidth +1000\nheight 700\nfullscreen 1\n"},
      {"junk after a number", "kiemurakilpa window 1\nwidth 1000px\nheight 700\nfullscreen 1\n"},
      {"CR LF", "kiemurakilpa window 1\r\nwidth 1000\r\nheight 700\r\nfullscreen 1\r\n"},
      {"smaller than a window can be", "kiemurakilpa window 1\nwidth 399\nheight 700\nfullscreen 0\n"},
      {"larger than any screen", "kiemurakilpa window 1\nwidth 1000\nheight 99999\nfullscreen 0\n"},
      {"past int", "kiemurakilpa window 1\nwidth 99999999999\nheight 700\nfullscreen 0\n"},
      {"full screen neither 0 nor 1", "kiemurakilpa window 1\nwidth 1000\nheight 700\nfullscreen 2\n"},
      {"too large a file", WindowMemoryText(memory) + std::string(300, ' ')},
  };
  for (const auto& [what, text] : refused) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ParseWindowMemory(text), std::nullopt);
  }
}

TEST(WindowMemory, WrittenAndReadInADirectoryMadeForIt) {
  const fs::path root = fs::temp_directory_path() / ("kiemura-memory-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path file = root / "config" / "kiemurakilpa" / "window.cfg";
  EXPECT_EQ(ReadWindowMemory(file), std::nullopt) << "none yet";
  ASSERT_TRUE(WriteWindowMemory(file, {1200, 900, false}));
  EXPECT_EQ(ReadWindowMemory(file), (WindowMemory{1200, 900, false}));
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(ReadWindowMemory(file), std::nullopt) << "a directory in its place";
  fs::remove_all(root);
}

TEST(WindowMemory, ASizeThatNoLongerFitsIsFitted) {
  struct Case {
    WindowMemory remembered;
    int usableWidth, usableHeight;
    WindowMemory fitted;
  };
  const std::vector<Case> cases{
      {{1000, 700, false}, 1920, 1040, {1000, 700, false}},
      {{2400, 1800, true}, 1920, 1040, {1920, 1040, true}},
      {{2400, 500, false}, 1280, 984, {1280, 500, false}},
      {{1000, 700, false}, 300, 200, {400, 300, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(FittedWindow(c.remembered, c.usableWidth, c.usableHeight), c.fitted);
}
