// The commands of a key script or replay carried out as the game's clock
// reaches their times: keys into the keyboard buffer, shots to PNG files.
// Both backends play scripts through it.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>

#include "platform/replay/key_script.h"

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  // Shots are written relative to shotDir.
  ScriptPlayer(const KeyScript& script, std::filesystem::path shotDir);

  // Every command whose time has come.
  void CarryOutDue(std::uint64_t clock);
  // The time of the next command; nothing when all are done.
  std::optional<std::uint64_t> NextTime() const;
  bool Done() const { return events_.empty(); }
  std::uint32_t EndTime() const { return endTime_; }

 private:
  std::deque<ScriptEvent> events_;
  std::uint32_t endTime_ = 0;
  std::filesystem::path shotDir_ = ".";
};

// Shots added to a script every `every` milliseconds of its time, up to its
// end, as dir/shot-000001.png and on; a shot comes before keys of its time.
void AddShotsEvery(KeyScript& script, std::uint32_t every, const std::filesystem::path& dir);
