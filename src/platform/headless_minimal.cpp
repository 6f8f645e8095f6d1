// A first headless backend: keys and waits from a script, a virtual clock.
#include <charconv>
#include <cstdint>
#include <deque>
#include <sstream>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/timer.h"

namespace {

// Bytes that reach the keyboard buffer together once the virtual clock gets to time, in
// milliseconds from the script's start.
struct Event {
  std::uint32_t time = 0;
  std::vector<std::uint8_t> bytes;
};

struct Headless {
  bool active = false;
  std::uint32_t clock = 0;
  std::uint32_t endTime = 0;
  std::deque<Event> events;
  std::deque<std::uint8_t> buffer;
};

Headless h;

// Looking at the front is enough, since StartHeadless queues events in time order.
void CarryOutDueEvents() {
  while (!h.events.empty() && h.events.front().time <= h.clock) {
    for (auto b : h.events.front().bytes) h.buffer.push_back(b);
    h.events.pop_front();
  }
}

// Keys still waiting hold off the end, so the game can read them before ScriptEnded is thrown.
void EndIfScriptDone() {
  if (h.buffer.empty() && h.events.empty() && h.clock >= h.endTime) throw ScriptEnded{};
}

// Extended keys are a 0 and then a second byte, so the game reads them with two ReadKey calls. An
// empty result means the name is unknown.
std::vector<std::uint8_t> KeyBytes(std::string_view name) {
  struct Named {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
  };
  static const std::vector<Named> names{
      {"Enter", {13}}, {"Esc", {27}},      {"Space", {32}},    {"Backspace", {8}}, {"Tab", {9}},
      {"Up", {0, 72}}, {"Down", {0, 80}},  {"Left", {0, 75}},  {"Right", {0, 77}}, {"Home", {0, 71}},
      {"End", {0, 79}}, {"PgUp", {0, 73}}, {"PgDn", {0, 81}},  {"Ins", {0, 82}},   {"Del", {0, 83}}};
  for (const auto& n : names)
    if (n.name == name) return n.bytes;
  if (name.size() >= 2 && name[0] == 'F') {
    int f = 0;
    auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), f);
    // The whole rest of the name must be a number, so F1x is refused; F1 gives 0, 59 and F10 gives
    // 0, 68.
    if (ec == std::errc{} && p == name.data() + name.size() && f >= 1 && f <= 10)
      return {0, static_cast<std::uint8_t>(58 + f)};
  }
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z')
    return {static_cast<std::uint8_t>(name[5] - 'A' + 1)};
  if (name.size() == 1) return {static_cast<std::uint8_t>(name[0])};
  return {};
}

}  // namespace

std::string StartHeadless(std::string_view script, const std::filesystem::path&) {
  h = Headless{};
  ResetGraphics();
  std::istringstream in{std::string(script)};
  std::string line;
  std::uint32_t time = 0;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string cmd, arg;
    words >> cmd;
    if (cmd.empty()) continue;
    // The argument is the rest of the line, so text keeps its inner spaces.
    std::getline(words >> std::ws, arg);
    if (cmd == "wait") {
      // Only wait moves the script's time: wait 100, key Enter, wait 50 puts Enter at 100 and the
      // end at 150.
      time += static_cast<std::uint32_t>(std::stoul(arg));
    } else if (cmd == "key") {
      auto bytes = KeyBytes(arg);
      if (bytes.empty()) return "unknown key: " + arg;
      h.events.push_back({time, bytes});
    } else if (cmd == "text") {
      h.events.push_back({time, std::vector<std::uint8_t>(arg.begin(), arg.end())});
    } else if (cmd == "byte") {
      h.events.push_back({time, {static_cast<std::uint8_t>(std::stoul(arg))}});
    } else if (cmd == "shot") {
      // Shots come with the full backend.
    } else {
      return "unknown command: " + cmd;
    }
  }
  h.endTime = time;
  h.active = true;
  return "";
}

bool IsHeadless() { return h.active; }

bool KeyPressed() {
  CarryOutDueEvents();
  EndIfScriptDone();
  return !h.buffer.empty();
}

std::uint8_t ReadKey() {
  CarryOutDueEvents();
  // A loop, because an event from a bare text line carries no bytes and leaves the buffer empty.
  while (h.buffer.empty()) {
    if (h.events.empty()) {
      h.clock = std::max(h.clock, h.endTime);
      throw ScriptEnded{};
    }
    // Jumps straight to the next event instead of sleeping.
    h.clock = std::max(h.clock, h.events.front().time);
    CarryOutDueEvents();
  }
  const auto b = h.buffer.front();
  h.buffer.pop_front();
  return b;
}

void Delay(unsigned ms) {
  // A zero delay counts as 1 ms, so a loop of them still reaches the script's end.
  h.clock += ms == 0 ? 1 : ms;
  CarryOutDueEvents();
  EndIfScriptDone();
}

std::uint32_t ClockMilliseconds() { return h.clock; }

namespace {
std::uint64_t seed = 1;
}

// Seeds from the virtual clock, so calls at the same script time start the same sequence.
void Randomize() { seed = ClockMilliseconds() * 2654435761ULL + 1; }

int Random(int n) {
  if (n <= 0) return 0;
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  // Scales the top 31 bits of the state to 0..n-1, as the low bits of such a generator repeat
  // quickly. With n = 6, a top part of 2^30 gives 3.
  return static_cast<int>(((seed >> 33) * static_cast<std::uint64_t>(n)) >> 31);
}

[[noreturn]] void ExitProgram(int code) { throw ProgramExit{code}; }
