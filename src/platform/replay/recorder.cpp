#include "platform/replay/recorder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/machine/backend.h"
#include "platform/machine/key_script.h"
#include "platform/machine/text_file.h"
#include "platform/machine/machine.h"
#include "platform/replay/replay.h"

namespace {

// A byte as the most readable script line that gives it.
std::string KeyLine(std::uint8_t byte) {
  switch (byte) {
    case 13: return "key Enter\n";
    case 27: return "key Esc\n";
    case 32: return "key Space\n";
    case 8: return "key Backspace\n";
    case 9: return "key Tab\n";
    default: break;
  }
  // A lone "#" would read as a comment's start in a reader's eye; a byte line is plain.
  if (byte > 32 && byte < 127 && byte != '#') return std::string("key ") + static_cast<char>(byte) + "\n";
  return "byte " + std::to_string(byte) + "\n";
}

// The key name of an extended key's scan code; "" for none.
std::string ExtendedKeyName(std::uint8_t scan) {
  static constexpr std::array<std::string_view, 20> names{"Up",   "Down", "Left", "Right", "Home", "End", "PgUp",
                                                          "PgDn", "Ins",  "Del",  "F1",    "F2",   "F3",  "F4",
                                                          "F5",   "F6",   "F7",   "F8",    "F9",   "F10"};
  const std::string bytes{'\0', static_cast<char>(scan)};
  for (const std::string_view name : names)
    if (KeyNameBytes(name) == bytes) return std::string(name);
  return "";
}

std::string Today() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

}  // namespace

Recorder::Recorder(std::filesystem::path file, std::string header, std::uint64_t seed)
    : file_(std::move(file)), header_(std::move(header) + "seed " + std::to_string(seed) + "\n") {}

void Recorder::MoveTo(std::uint64_t time) {
  if (time > eventsTime_) events_ += "wait " + std::to_string(time - eventsTime_) + "\n";
  eventsTime_ = std::max(eventsTime_, time);
}

void Recorder::AddKey(std::uint8_t byte, std::uint64_t time) {
  // An extended key's 0 and scan code, seen together, are one "key" line.
  if (pendingZero_) {
    pendingZero_ = false;
    if (time == eventsTime_) {
      if (const std::string name = ExtendedKeyName(byte); !name.empty()) {
        events_ += "key " + name + "\n";
        return;
      }
    }
    events_ += "byte 0\n";
  }
  MoveTo(time);
  if (byte == 0) {
    pendingZero_ = true;
    return;
  }
  events_ += KeyLine(byte);
}

void Recorder::WritePendingZero() {
  if (pendingZero_) events_ += "byte 0\n";
  pendingZero_ = false;
}

void Recorder::Seen(std::uint8_t byte, std::uint64_t time) {
  if (frontRecorded_) return;
  AddKey(byte, time);
  frontRecorded_ = true;
}

void Recorder::Taken(std::uint8_t byte, std::uint64_t time) {
  if (!frontRecorded_) AddKey(byte, time);
  frontRecorded_ = false;
}

// A replay's shot is a plain name of a PNG file, written where its player
// chooses: a script's shot is kept as its file name alone, or not at all,
// and no more of them than a replay may give.
void Recorder::Shot(std::uint64_t time, const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().string();
  if (!ReplayShotName(name) || shots_ >= MostReplayShots) return;
  ++shots_;
  WritePendingZero();
  MoveTo(time);
  events_ += "shot " + name + "\n";
}

void Recorder::Listed(FilePlace place, const std::vector<std::string>& names) {
  // Only the game's own files: a replay shared tells nobody what else the
  // directory keeps.
  for (const std::string& name : names) {
    if (!IsOwnFileName(name)) continue;
    Key key{place, name};
    if (!written_.contains(key) && !embedded_.contains(key)) listed_.insert(std::move(key));
  }
}

void Recorder::Read(FilePlace place, const std::string& name, std::string_view bytes) {
  Key key{place, name};
  // A file the run wrote itself is made again by the replay.
  if (written_.contains(key) || embedded_.contains(key)) return;
  listed_.erase(key);
  embedded_.emplace(std::move(key), EmbeddedFileLines(place, name, bytes));
}

void Recorder::Wrote(FilePlace place, const std::string& name) { written_.insert({place, name}); }

Verdict Recorder::Save(std::uint64_t now) {
  std::string text = header_;
  for (const auto& [place, name] : listed_) text += ListedFileLine(place, name);
  text += events_;
  if (pendingZero_) text += "byte 0\n";
  if (now > eventsTime_) text += "wait " + std::to_string(now - eventsTime_) + "\n";
  for (const auto& entry : embedded_) text += entry.second;
  text += "end\n";
  return WriteWholeFile(file_, text);
}

Verdict StartRecording(const std::filesystem::path& file, std::string_view version) {
  Machine& m = TheMachine();
  const std::string header = "# Kiemurakilpa replay: watch it with kiemurakilpa --replay FILE\n# kiemurakilpa " +
                             std::string(version) + ", recorded " + Today() + "\n";
  auto recorder = std::make_unique<Recorder>(file, header, m.backend->SeedBase());
  Recorder& watcher = *recorder;
  StartRecordingRun(std::move(recorder), watcher);
  if (const Verdict saved = watcher.Save(m.backend->Clock()); !saved.Ok()) {
    StopRecordingRun();
    return Verdict::Failed("cannot write the replay " + EscapedBytes(file.string()) + " (" + saved.Why() + ")");
  }
  return {};
}
