// The replay format: embedded files come back byte for byte, and a
// recording is a whole replay after each of its saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/game_flow.h"
#include "platform/machine/key_script.h"
#include "platform/machine/program.h"
#include "platform/machine/run_recording.h"
#include "platform/replay/headless.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay.h"
#include "support/game_files.h"

namespace {

using namespace std::string_literals;

TEST(ReplayFormat, EmbeddedFilesComeBackByteForByte) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::vector<std::string> files{
      "",
      "15\r\n20\r\n",
      "no line end at the end",
      "\n\n\n",
      "a blank at the end \r\n\t\n ",
      "back\\slash \\x41 \\r",
      "# not a comment\r\ndata 1\r\nend\r\n",
      everyByte,
      "\x1a after Ctrl-Z"s,
  };
  for (const auto& bytes : files) {
    SCOPED_TRACE(EscapedBytes(bytes));
    const std::string text = "wait 5\n" + EmbeddedFileLines(FilePlace::Levels, "Taso 1a.dat", bytes) +
                             ListedFileLine(FilePlace::Game, "save.001") + "key a\nend\n";
    const KeyScript script = ParseKeyScript(text);
    ASSERT_EQ(script.verdict.Why(), "");
    EXPECT_TRUE(script.ended);
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_EQ(script.files[0].place, FilePlace::Levels);
    EXPECT_EQ(script.files[0].name, "Taso 1a.dat");
    EXPECT_EQ(script.files[0].bytes, bytes);
    EXPECT_EQ(script.files[1].place, FilePlace::Game);
    EXPECT_EQ(script.files[1].bytes, std::nullopt) << "listed only";
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events.back().time, 5u) << "the file lines take no time";
    for (const char c : text.substr(text.find('\n') + 1))
      EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 0x7F)) << "plain text";
  }
}

TEST(ReplayFormat, BadFileLinesAreNamed) {
  const std::string ok = EmbeddedFileLines(FilePlace::Game, "setup.cfg", "1\r\n2\r\n");
  struct Case {
    std::string text, reason;
  };
  const std::vector<Case> cases{
      {"data 1\n", "outside an embedded file"},
      {"file disk 0 cbf29ce484222325 a\n", "game or levels"},
      {"file game 0 xyz a\n", "check of 16"},
      {"file game 0 cbf29ce484222325 ../a\n", "plain file name"},
      {"listed levels sub/taso1a.dat\n", "plain file name"},
      {ok.substr(0, ok.rfind("data")), "cut short"},
      {EmbeddedFileLines(FilePlace::Game, "a", "no line end") + "last x\n", "outside an embedded file"},
      {"seed -1\n", "seed needs a number"},
      {"end\nwait 1\n", "after the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyScript script = ParseKeyScript(c.text);
    EXPECT_NE(script.verdict.Why().find(c.reason), std::string::npos) << script.verdict.Why();
    EXPECT_TRUE(script.files.empty());
  }
}

// A replay's shots are plain file names and its waits a day at most; a key
// script, the player's own, keeps paths and long waits.
TEST(ReplayFormat, ShotsAndWaitsOfAReplayAreHeldToTheirBounds) {
  struct Case {
    std::string line;
    bool replayTakes;
  };
  const std::vector<Case> cases{
      {"shot a.png", true},        {"shot .hidden.png", true},   {"shot kuva 1.png", true},
      {"wait 86400000", true},     {"shot .", false},            {"shot ..", false},
      {"shot sub/a.png", false},   {"shot /tmp/a.png", false},   {"shot a\x7f.png", false},
      {"shot \xc3\xa4.png", false}, {"wait 86400001", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ReplayRead read = ParseReplay(c.line + "\nend\n");
    EXPECT_EQ(read.verdict.Ok(), c.replayTakes) << read.verdict.Why();
    EXPECT_EQ(ParseKeyScript(c.line + "\n").verdict.Why(), "") << "a key script takes it";
  }
}

// A file name may hold escaped line ends; a refusal that names the file
// shows it as the replay writes it, so the refusal stays one line.
TEST(ReplayFormat, RefusalNamingAFileIsOneLine) {
  const std::vector<std::string> texts{
      "file game 3 cbf29ce484222325 a\\x0Ab\\r\nlast xyz\nend\n",
      "file game 9 cbf29ce484222325 a\\x0Ab\nlast xyz\nend\n",
      "file game 3 cbf29ce484222325 a\\x0Ab\nlast \\x4\n",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const ReplayRead read = ParseReplay(text);
    ASSERT_FALSE(read.verdict.Ok());
    EXPECT_EQ(read.verdict.Why().find('\n'), std::string::npos) << read.verdict.Why();
    EXPECT_NE(read.verdict.Why().find(EscapedBytes("a\nb")), std::string::npos) << read.verdict.Why();
  }
}

// A run that stops without its last save (killed, in effect) leaves the
// replay of its last save: whole, and ending where that save was made.
TEST(Recording, IsAWholeReplayAfterEachSave) {
  TempGameDir dir;
  dir.Write("setup.cfg", SetupCfg(1, 10, 1));
  const std::filesystem::path file = dir.Path() / "replay.txt";
  // The intro cut short, a game started at 6100 ms, then play until 9000 ms.
  ASSERT_EQ(StartHeadless("key Space\nwait 6100\nkey Enter\nwait 2900\n").Why(), "");
  ASSERT_EQ(StartRecording(file, "test").Why(), "");
  EXPECT_THROW(RunGame(), ScriptEnded);
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ReplayRead read = ParseReplay(text);
  ASSERT_EQ(read.verdict.Why(), "");
  bool setup = false;
  for (const auto& f : read.script.files) setup = setup || (f.name == "setup.cfg" && f.bytes == SetupCfg(1, 10, 1));
  EXPECT_TRUE(setup) << "setup.cfg as it was read";
  // Saved as the game started: after the Enter, before the play.
  ASSERT_FALSE(read.script.events.empty());
  EXPECT_EQ(read.script.events.back().bytes, "\r");
  EXPECT_GE(read.script.endTime, 6100u);
  EXPECT_LT(read.script.endTime, 9000u);
  StartHeadless(KeyScript{});  // a fresh machine, no longer recording
}

// A replay's shots are plain file names: a script's shot is recorded as its
// file name alone, or not at all, so the recording is always taken.
TEST(Recording, AScriptsShotIsKeptAsItsFileName) {
  TempGameDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  const std::filesystem::path file = dir.Path() / "replay.txt";
  ASSERT_EQ(StartHeadless("wait 10\nshot sub/a.png\nshot sub/..\nwait 10\n", dir.Path()).Why(), "");
  ASSERT_EQ(StartRecording(file, "test").Why(), "");
  EXPECT_THROW(RunGame(), ScriptEnded);
  SaveRecording();  // as the program does at its end
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ReplayRead read = ParseReplay(text);
  ASSERT_EQ(read.verdict.Why(), "");
  std::vector<std::string> shots;
  for (const auto& e : read.script.events)
    if (e.kind == ScriptEvent::Kind::Shot) shots.push_back(e.file);
  EXPECT_EQ(shots, std::vector<std::string>{"a.png"});
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "sub" / "a.png")) << "the script's own shot as it asked";
  StartHeadless(KeyScript{});
}

}  // namespace
