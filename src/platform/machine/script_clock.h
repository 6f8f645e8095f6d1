// The backend of a run without real time, its keys from a script: headless
// runs, and the machine used before any run (an empty script). It never
// sleeps: waiting moves the clock.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/machine/game_clock.h"
#include "platform/machine/key_script.h"
#include "platform/machine/program_exit.h"
#include "platform/machine/script_player.h"

// No real time: a wait takes none, a replay's events come at once.
struct VirtualTiming {
  using Time = std::uint64_t;
  static constexpr bool Paced = false;
  static Time Now() { return 0; }
  static constexpr Time Forever = UINT64_MAX;
  static Time Period(unsigned milliseconds) { return milliseconds; }
  static std::int64_t WholeMilliseconds(Time, Time) { return 0; }
};

// The script is the run's replay: the clock keeps the one rule of every
// backend, and an empty buffer moves it to the script's next command (a
// shot is taken on the way). Even a Delay(0) lets time pass, so a loop of
// them reaches the end.
class ScriptClock final : public GameClock<ScriptClock, VirtualTiming, ScriptPlayer> {
  friend class GameClock<ScriptClock, VirtualTiming, ScriptPlayer>;

 public:
  // started: a headless run, not the machine used before any run.
  ScriptClock(KeyScript script, ShotPlan shots, bool started) : seed_(script.seed), started_(started) {
    replay_.emplace(std::move(script), std::move(shots));
  }

  std::uint64_t SeedBase() const override { return seed_; }
  bool HeadlessRun() const override { return started_; }

 private:
  // Nothing comes but the script, and nothing is shown.
  void Wait(Time, Until, bool) {}
  void TakeEvents() {}
  void ShowHold(bool) {}
  void WaitHeld() {}
  void EndWatching() {}
  void SpeedShown() {}
  // The script has run out while the game waits: the clock at its end.
  [[noreturn]] void ReplayEnded() {
    ClockAtLeast(replay_->EndTime());
    throw ScriptEnded{};
  }

  std::uint64_t seed_ = 0;
  bool started_ = false;
};
