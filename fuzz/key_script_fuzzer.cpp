// A key script from outside. Parsed, its events must be in time order within
// the script's time, no key event empty, and a refusal one line with no
// events left. Written back out as plain commands it must parse to the same
// keys at the same times and the same shots. A short one (at most 12 s) then
// drives the whole game from its start on the bundled levels, with its shots
// taken under one fixed name in the scratch directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/game_flow.h"
#include "fuzz_support.h"
#include "platform/machine/key_script.h"
#include "platform/machine/program.h"
#include "platform/replay/replay.h"

namespace {

constexpr std::uint32_t LongestRun = 12000;

// Every key byte and shot with its time, one a line.
struct Flat {
  std::vector<std::pair<std::uint32_t, std::string>> items;  // "b" + byte, or "s" + file
  std::uint32_t endTime = 0;
  friend bool operator==(const Flat&, const Flat&) = default;
};

Flat Flatten(const KeyScript& script) {
  Flat flat;
  for (const ScriptEvent& e : script.events) {
    if (e.kind == ScriptEvent::Kind::Shot) flat.items.emplace_back(e.time, "s" + e.file);
    else if (e.kind == ScriptEvent::Kind::Pause) flat.items.emplace_back(e.time, "p");
    else
      for (const char b : e.bytes) flat.items.emplace_back(e.time, std::string("b") + b);
  }
  flat.endTime = script.endTime;
  return flat;
}

// The plain commands for the events; CR LF ends keep a CR that ends a file name.
std::string Plain(const KeyScript& script, bool fixedShotName) {
  std::string text;
  std::uint32_t now = 0;
  const auto waitUntil = [&](std::uint32_t t) {
    if (t > now) text += "wait " + std::to_string(t - now) + "\r\n";
    now = t;
  };
  for (const ScriptEvent& e : script.events) {
    waitUntil(e.time);
    if (e.kind == ScriptEvent::Kind::Shot) {
      text += "shot " + (fixedShotName ? std::string("shot.png") : e.file) + "\r\n";
    } else if (e.kind == ScriptEvent::Kind::Pause) {
      text += "key Pause\r\n";
    } else {
      for (const char b : e.bytes) text += "byte " + std::to_string(static_cast<std::uint8_t>(b)) + "\r\n";
    }
  }
  waitUntil(script.endTime);
  return text;
}

void Check(const KeyScript& script) {
  if (!script.verdict.Ok()) {
    Require(script.events.empty() && script.endTime == 0, "a refused script has no events");
    Require(script.verdict.Why().starts_with("script line "), "a refusal names its line");
    Require(std::all_of(script.verdict.Why().begin(), script.verdict.Why().end(), [](char b) { return b >= ' ' && b < 0x7F; }),
            "a refusal is one line of printable characters");
    return;
  }
  std::uint32_t last = 0;
  for (const ScriptEvent& e : script.events) {
    Require(e.time >= last && e.time <= script.endTime, "events in time order within the script");
    last = e.time;
    if (e.kind == ScriptEvent::Kind::Keys) Require(!e.bytes.empty(), "a key event has keys");
    else if (e.kind == ScriptEvent::Kind::Shot) Require(!e.file.empty(), "a shot has a file name");
    else Require(e.bytes.empty() && e.file.empty(), "the Pause key has no bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const KeyScript script = ParseKeyScript(text);
  Check(script);
  if (!script.verdict.Ok()) return 0;

  const KeyScript again = ParseKeyScript(Plain(script, false));
  Require(again.verdict.Ok(), "the plain commands are taken");
  Require(Flatten(again) == Flatten(script), "the plain commands give the same keys and shots");

  if (script.endTime > LongestRun) return 0;
  UseBundledLevels(true);
  // Speed 2, a step of 30 ms: a short script still reaches play.
  WriteScratchFile("setup.cfg",
                   "1\r\n20\r\n2\r\n15\r\n15\r\n40\r\n5\r\n20\r\n25\r\n63\r\n0\r\n63\r\n0\r\n63\r\n0\r\n63\r\n0\r\n0\r\n"
                   "4\r\n6\r\n8\r\n5\r\n\x86\r\n\x84\r\nd\r\ng\r\nr\r\nf\r\nq\r\na\r\nk\r\n\x94\r\no\r\nl\r\nu\r\nj\r\n1\r\n");
  StartFresh(Plain(script, true));
  try {
    RunGame();
  } catch (const ScriptEnded&) {
  } catch (const ProgramExit&) {
  }
  UseBundledLevels(false);
  return 0;
}
