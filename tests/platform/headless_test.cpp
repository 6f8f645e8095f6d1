#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/key_admission.h"
#include "platform/machine/key_script.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/program.h"
#include "platform/machine/script_player.h"
#include "platform/machine/text_screen.h"
#include "platform/machine/timer.h"
#include "platform/replay/headless.h"
#include "platform/replay/replay.h"
#include "support/png_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The bytes of all key events of a script, in order.
std::string ScriptBytes(std::string_view script) {
  const KeyScript parsed = ParseKeyScript(script);
  EXPECT_EQ(parsed.verdict.Why(), "");
  std::string bytes;
  for (const auto& e : parsed.events) bytes += e.bytes;
  return bytes;
}

// Everything the buffer holds now, without waiting.
std::string Buffered() {
  // Use this only before the script's end: there KeyPressed throws ScriptEnded on an empty buffer
  // instead of returning false, and the loop would not finish.
  std::string bytes;
  while (KeyPressed()) bytes += static_cast<char>(ReadKey());
  return bytes;
}

TEST(KeyScript, KeyNamesGiveTheirBytes) {
  struct Case {
    const char* name;
    // A std::string because extended keys start with a zero byte. The s suffix keeps both bytes of
    // "\0\x48"s; without it the text would stop at the zero and be empty.
    std::string bytes;
  };
  // Ctrl with a letter gives the letter's place in the alphabet: P is the 16th, so 0x10. The
  // Finnish letters are UTF-8 here and come out as one code page 437 byte.
  const std::vector<Case> cases{
      {"Enter", "\r"}, {"Esc", "\x1b"}, {"Space", " "}, {"Backspace", "\b"}, {"Tab", "\t"},
      {"Up", "\0\x48"s}, {"Down", "\0\x50"s}, {"Left", "\0\x4b"s}, {"Right", "\0\x4d"s},
      {"Home", "\0\x47"s}, {"End", "\0\x4f"s}, {"PgUp", "\0\x49"s}, {"PgDn", "\0\x51"s},
      {"Ins", "\0\x52"s}, {"Del", "\0\x53"s},
      {"F1", "\0\x3b"s}, {"F5", "\0\x3f"s}, {"F10", "\0\x44"s},
      {"Ctrl-A", "\x01"}, {"Ctrl-P", "\x10"}, {"Ctrl-Z", "\x1a"},
      {"a", "a"}, {"Z", "Z"}, {"4", "4"}, {"#", "#"}, {"ä", "\x84"}, {"ö", "\x94"}, {"å", "\x86"}, {"Ä", "\x8e"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(KeyNameBytes(tc.name), tc.bytes);
  }
  // A name must match as a whole. Numbers outside F1 to F10, a leading zero, Ctrl with a digit and
  // extra letters are all refused with nullopt, not with an empty string.
  for (const char* unknown : {"", "F0", "F11", "F01", "Ctrl-1", "Enterr", "ab", "€"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(KeyNameBytes(unknown), std::nullopt);
  }
}

TEST(KeyScript, CommandsCommentsAndTimes) {
  const KeyScript script = ParseKeyScript(
      "# a comment line\r\n"
      "\n"
      "   \t\n"
      "key Enter   # a trailing comment\r\n"
      "wait 100\n"
      "text Pää # rest\n"
      "  byte 200\n"
      "wait 50\n"
      "shot out/a.png\n"
      "wait 7");
  ASSERT_EQ(script.verdict.Why(), "");
  const std::vector<ScriptEvent> expected{
      {0, ScriptEvent::Kind::Keys, "\r", ""},
      {100, ScriptEvent::Kind::Keys, "P\x84\x84 # rest", ""},
      {100, ScriptEvent::Kind::Keys, "\xc8", ""},
      {150, ScriptEvent::Kind::Shot, "", "out/a.png"},
  };
  EXPECT_EQ(std::vector<ScriptEvent>(script.events.begin(), script.events.end()), expected);
  EXPECT_EQ(script.endTime, 157u);
  EXPECT_EQ(ScriptBytes("byte 0\nbyte 255\nkey F2\n"), "\0\xff\0\x3c"s);
}

TEST(KeyScript, MalformedLinesGiveTheirReason) {
  struct Case {
    std::string script;
    std::string reasonStart;
  };
  const std::vector<Case> cases{
      {"jump 3", "script line 1: unknown command"},
      {"wait 1\nwait", "script line 2: wait"},
      {"wait -5", "script line 1: wait"},
      {"wait 12ms", "script line 1: wait"},
      {"wait 4294967295\nwait 1", "script line 2: the script runs too long"},
      {"key", "script line 1: key"},
      {"key Foo", "script line 1: unknown key \"Foo\""},
      {"key €", "script line 1: unknown key"},
      {"byte 256", "script line 1: byte"},
      {"byte", "script line 1: byte"},
      {"byte 0x10", "script line 1: byte"},
      {"text a€b", "script line 1: text holds a character with no code page 437 byte"},
      {"text \xff", "script line 1: text is not UTF-8"},
      {"shot", "script line 1: shot"},
      {"shot \r\tx.png\nkey a", "script line 1: a shot's file name holds a control character"},
      {"\n\nKEY a", "script line 3: unknown command"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.script);
    const KeyScript parsed = ParseKeyScript(tc.script);
    EXPECT_TRUE(parsed.verdict.Why().starts_with(tc.reasonStart)) << parsed.verdict.Why();
    EXPECT_EQ(parsed.verdict.Why().find('\n'), std::string::npos);
    EXPECT_TRUE(parsed.events.empty());
  }
  EXPECT_FALSE(StartHeadless("key Foo").Ok());
}

TEST(HeadlessClock, KeysTypedDuringADelayAreReadAfterIt) {
  ASSERT_EQ(StartHeadless("wait 50\nkey a\nwait 30\nkey Up\nwait 500").Why(), "");
  EXPECT_EQ(ClockMilliseconds(), 0u);
  EXPECT_FALSE(KeyPressed());
  Delay(40);
  EXPECT_FALSE(KeyPressed());
  Delay(20);  // the key came at 50, during this wait
  EXPECT_EQ(ClockMilliseconds(), 60u);
  EXPECT_EQ(Buffered(), "a");
  Delay(0);  // still lets time pass
  EXPECT_EQ(ClockMilliseconds(), 61u);
  Delay(100);
  EXPECT_EQ(Buffered(), "\0\x48"s);
}

// A script's flood of keys stops at the buffer's limit, as typed keys do.
TEST(HeadlessClock, TheBufferHasTheSameLimitAsTyping) {
  const std::string flood(KeyBufferLimit + 100, 'z');
  ASSERT_EQ(StartHeadless("text " + flood + "\nwait 100").Why(), "");
  Delay(10);
  EXPECT_EQ(Buffered(), flood.substr(0, KeyBufferLimit));
}

TEST(HeadlessClock, ReadKeyJumpsToTheNextKeyAndThenToTheEnd) {
  ASSERT_EQ(StartHeadless("wait 300\ntext ab\nwait 200\nkey Esc\nwait 1000").Why(), "");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ClockMilliseconds(), 300u);
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ClockMilliseconds(), 300u);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ClockMilliseconds(), 500u);
  EXPECT_THROW(ReadKey(), ScriptEnded);
  EXPECT_EQ(ClockMilliseconds(), 1500u);
}

TEST(HeadlessClock, TheRunEndsWhenTheGameWaitsPastTheEnd) {
  ASSERT_EQ(StartHeadless("key x\nwait 100").Why(), "");
  Delay(50);
  EXPECT_EQ(ReadKey(), 'x');
  Delay(49);  // the end time is not reached yet
  EXPECT_THROW(Delay(1), ScriptEnded);

  ASSERT_EQ(StartHeadless("wait 10").Why(), "");
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(Delay(10), ScriptEnded);  // a wait that reaches the end time ends the run
}

TEST(HeadlessClock, KeyPressedAtTheEndEndsTheRun) {
  ASSERT_EQ(StartHeadless("").Why(), "");
  EXPECT_THROW(KeyPressed(), ScriptEnded);
  ASSERT_EQ(StartHeadless("key q").Why(), "");
  EXPECT_TRUE(KeyPressed());  // a key still waiting keeps the run going
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_THROW(KeyPressed(), ScriptEnded);
}

// Every piece of the platform's state belongs to the run: a new start shares
// nothing with the last one.
TEST(HeadlessClock, StartingAgainResetsEverything) {
  ASSERT_EQ(StartHeadless("wait 10").Why(), "");
  std::vector<int> firstDraws;
  for (int i = 0; i < 5; ++i) firstDraws.push_back(Random(1000));

  ASSERT_EQ(StartHeadless("text abc\nwait 900").Why(), "");
  Delay(500);
  SetColor(4);
  SetBkColor(3);
  Line(0, 0, 10, 0);
  SetRGBPalette(1, 1, 2, 3);
  SetTextStyle(TriplexFont, HorizDir, 4);
  TextMode();
  WriteText("left behind");
  for (int i = 0; i < 3; ++i) Random(1000);

  ASSERT_EQ(StartHeadless("wait 10").Why(), "");
  EXPECT_EQ(ClockMilliseconds(), 0u);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(GetPixel(5, 0), 0);
  EXPECT_EQ(GetColor(), 15);
  EXPECT_EQ((ScreenPalette()[1]), (Rgb6{0, 0, 42}));
  EXPECT_EQ(TextWidth("ab"), 16);  // the default font at size 1
  ClearDevice();
  EXPECT_EQ(GetPixel(0, 0), 0);  // background 0
  EXPECT_EQ(TextScreenDump(), std::string(25, '\n'));
  std::vector<int> draws;
  for (int i = 0; i < 5; ++i) draws.push_back(Random(1000));
  EXPECT_EQ(draws, firstDraws);
  EXPECT_TRUE(IsHeadless());
}

class Shots : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so the string must be writable.
    std::string pattern = (fs::temp_directory_path() / "kiemura-shots-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code remove_all reports failure there instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(Shots, AShotDuringADelayShowsTheScreenOfThatWait) {
  ASSERT_EQ(StartHeadless("wait 30\nshot during.png\nwait 100\nshot after.png\nwait 10", dir_).Why(), "");
  PutPixel(0, 0, 5);
  PutPixel(799, 599, 200);
  SetRGBPalette(5, 63, 32, 1);
  Delay(50);  // the first shot is taken in here
  PutPixel(0, 0, 6);
  EXPECT_THROW(ReadKey(), ScriptEnded);  // the last shot is taken on the way to the end
  EXPECT_EQ(ClockMilliseconds(), 140u);

  const PngImage during = ReadPng(dir_ / "during.png");
  ASSERT_TRUE(during.ok);
  EXPECT_EQ(during.width, 800u);
  EXPECT_EQ(during.height, 600u);
  EXPECT_EQ(during.bitDepth, 8);
  EXPECT_EQ(during.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(during.palette.size(), 256u);
  EXPECT_EQ(during.At(0, 0), 5);
  EXPECT_EQ(during.At(799, 599), 200);
  EXPECT_EQ(during.At(1, 0), 0);
  // 6-bit components scaled as (v * 255 + 31) / 63.
  const png_color c5 = during.palette[5];
  EXPECT_EQ((std::array<int, 3>{c5.red, c5.green, c5.blue}), (std::array<int, 3>{255, 130, 4}));
  const png_color white = during.palette[15], black = during.palette[0];
  EXPECT_EQ((std::array<int, 3>{white.red, white.green, white.blue}), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ((std::array<int, 3>{black.red, black.green, black.blue}), (std::array<int, 3>{0, 0, 0}));

  const PngImage after = ReadPng(dir_ / "after.png");
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.At(0, 0), 6);
}

// Every pixel of the screen comes back from its shot: long runs, rows like
// the row above, and stretches where each pixel differs from its neighbours.
TEST_F(Shots, AShotHoldsEveryPixelOfTheScreen) {
  ASSERT_EQ(StartHeadless("wait 10\nshot all.png\nwait 100", dir_).Why(), "");
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      PutPixel(x, y, y < 200 ? y / 8 : y < 400 ? (x * 7 + y * 13 + x * y % 5) & 0xFF : (x / 10 + y % 3) & 0xFF);
  Delay(20);
  const PngImage shot = ReadPng(dir_ / "all.png");
  ASSERT_TRUE(shot.ok);
  ASSERT_EQ(shot.pixels.size(), ScreenPixels().size());
  EXPECT_TRUE(std::equal(shot.pixels.begin(), shot.pixels.end(), ScreenPixels().begin()));
}

// Shots every so many milliseconds are taken as their time comes, each
// before the keys of its time, up to the script's end and no further.
TEST_F(Shots, ShotsEveryAreTakenAsTheirTimeComes) {
  const KeyScript script = ParseKeyScript("wait 200\nkey x\nwait 150");
  ASSERT_EQ(script.verdict.Why(), "");
  StartHeadless(script, ShotPlan{dir_, 100, dir_ / "strip"});
  fs::create_directories(dir_ / "strip");
  const auto taken = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "strip")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  PutPixel(0, 0, 9);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(ClockMilliseconds(), 200u);
  EXPECT_EQ(taken(), (std::vector<std::string>{"shot-000001.png", "shot-000002.png"})) << "none set up ahead";
  PutPixel(0, 0, 10);
  EXPECT_THROW(Delay(1000), ScriptEnded);
  EXPECT_EQ(taken(), (std::vector<std::string>{"shot-000001.png", "shot-000002.png", "shot-000003.png"}));
  EXPECT_EQ(ReadPng(dir_ / "strip" / "shot-000002.png").At(0, 0), 9);
  EXPECT_EQ(ReadPng(dir_ / "strip" / "shot-000003.png").At(0, 0), 10);
}

TEST(Random, TheSameClockGivesTheSameSequence) {
  const auto draws = [](unsigned ms) {
    EXPECT_EQ(StartHeadless("wait 100000").Why(), "");
    Delay(ms);
    Randomize();
    std::vector<int> values;
    for (int i = 0; i < 20; ++i) values.push_back(Random(1000));
    return values;
  };
  EXPECT_EQ(draws(1234), draws(1234));
  EXPECT_NE(draws(1234), draws(1235));
}

TEST(Random, DrawsAreInRangeAndEven) {
  ASSERT_EQ(StartHeadless("").Why(), "");
  for (const int n : {-3, 0, 1}) EXPECT_EQ(Random(n), 0);
  // A bound that does not divide 2^32 must not favour the low values.
  constexpr int Draws = 60000;
  std::array<int, 3> counts{};
  for (int i = 0; i < Draws; ++i) {
    const int v = Random(3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    ++counts[static_cast<std::size_t>(v)];
  }
  for (const int c : counts) EXPECT_NEAR(c, Draws / 3, 600);
  int highest = 0;
  for (int i = 0; i < 2000; ++i) highest = std::max(highest, Random(2147483647));
  EXPECT_GT(highest, 2000000000);
}

}  // namespace
