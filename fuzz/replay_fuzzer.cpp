// A replay from outside. A refusal must be one printable line. A replay
// taken holds only plain shot names and files within the game's read cap,
// and written back out (seed, files, keys and shots, end line) it must parse
// to the same events, seed and files. A short one (at most 12 s) then plays
// headless in its own files held in memory, and the game directory must be
// left as it was, file for file and byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "core/game_flow.h"
#include "core/game_state.h"
#include "fuzz_support.h"
#include "platform/machine/key_script.h"
#include "platform/machine/program.h"
#include "platform/machine/text_file.h"
#include "platform/replay/headless.h"
#include "platform/replay/replay.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t LongestRun = 12000;
constexpr std::string_view ShotsName = "shots";

std::string Written(const KeyScript& script) {
  std::string text = "seed " + std::to_string(script.seed) + "\n";
  for (const EmbeddedFile& f : script.files)
    text += f.bytes ? EmbeddedFileLines(f.place, f.name, *f.bytes) : ListedFileLine(f.place, f.name);
  std::uint32_t now = 0;
  // A replay's wait is a day at most.
  const auto waitUntil = [&](std::uint32_t t) {
    for (; t > now; now += std::min(t - now, LongestWait)) text += "wait " + std::to_string(std::min(t - now, LongestWait)) + "\n";
    now = t;
  };
  for (const ScriptEvent& e : script.events) {
    waitUntil(e.time);
    if (e.kind == ScriptEvent::Kind::Shot) text += "shot " + e.file + "\n";
    else if (e.kind == ScriptEvent::Kind::Pause) text += "key Pause\n";
    else
      for (const char b : e.bytes) text += "byte " + std::to_string(static_cast<std::uint8_t>(b)) + "\n";
  }
  waitUntil(script.endTime);
  return text + "end\n";
}

bool SameFiles(const KeyScript& a, const KeyScript& b) {
  if (a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].place != b.files[i].place || a.files[i].name != b.files[i].name || a.files[i].bytes != b.files[i].bytes)
      return false;
  return true;
}

// Every key byte on its own, so a key written as bytes compares equal.
std::map<std::uint32_t, std::string> KeysByTime(const KeyScript& script) {
  std::map<std::uint32_t, std::string> keys;
  for (const ScriptEvent& e : script.events) keys[e.time] += e.kind == ScriptEvent::Kind::Shot    ? "\x01shot:" + e.file + "\x01"
                                                   : e.kind == ScriptEvent::Kind::Pause ? std::string("\x01pause\x01")
                                                                                        : e.bytes;
  return keys;
}

// The game directory: every file's name and bytes.
std::map<std::string, std::string> DirectoryNow() {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(ScratchDir(), ec)) {
    if (!entry.is_regular_file(ec) || *fs::relative(entry.path(), ScratchDir(), ec).begin() == ShotsName) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ReplayRead read = ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.verdict.Ok()) {
    Require(std::all_of(read.verdict.Why().begin(), read.verdict.Why().end(), [](char b) { return b >= ' ' && b < 0x7F; }),
            "a refusal is one line of printable characters");
    return 0;
  }
  for (const ScriptEvent& e : read.script.events)
    if (e.kind == ScriptEvent::Kind::Shot) Require(ReplayShotName(e.file), "a replay's shot is a plain name of a PNG file");
  for (const EmbeddedFile& f : read.script.files)
    Require(!f.bytes || f.bytes->size() <= GameFileCap, "an embedded file is within the game's read cap");
  const KeyScript& replay = read.script;
  const ReplayRead again = ParseReplay(Written(replay));
  Require(again.verdict.Ok(), "a replay written back out is taken");
  Require(again.script.seed == replay.seed, "a replay written back out has the same seed");
  Require(SameFiles(again.script, replay), "a replay written back out holds the same files");
  Require(KeysByTime(again.script) == KeysByTime(replay) && again.script.endTime == replay.endTime,
          "a replay written back out gives the same keys and shots at the same times");

  if (replay.endTime > LongestRun) return 0;
  // Shots go under one name into a directory of their own, outside the check.
  KeyScript played = replay;
  played.events = {};
  for (ScriptEvent e : replay.events) {
    if (e.kind == ScriptEvent::Kind::Shot) e.file = "shot.png";
    played.events.push_back(e);
  }
  WriteScratchFile("setup.cfg", "1\r\n");
  WriteScratchFile("pisteet.dat", "Oma\r\n7\r\n");
  const fs::path shots = ScratchDir() / ShotsName;
  fs::create_directories(shots);
  const auto before = DirectoryNow();
  Game = GameState{};
  UseReplayFiles(played);
  StartHeadless(played, shots);
  try {
    RunGame();
  } catch (const ScriptEnded&) {
  } catch (const ProgramExit&) {
  }
  KeepGameFilesInMemory(std::nullopt);
  Require(DirectoryNow() == before, "a replay leaves the game directory as it was");
  std::error_code ignored;
  fs::remove_all(shots, ignored);
  return 0;
}
