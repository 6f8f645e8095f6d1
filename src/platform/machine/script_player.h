// The commands of a key script or replay carried out as the game's clock
// reaches their times: keys into the keyboard buffer, shots to PNG files.
// Every backend plays scripts through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/machine/key_script.h"

// The most shots --shots-every takes in one run: as many as their six-digit
// names count.
inline constexpr std::uint64_t MostShots = 999999;
// How many shots every `every` milliseconds a script of that end time gives.
constexpr std::uint64_t ShotsEveryCount(std::uint32_t endTime, std::uint32_t every) {
  return every == 0 ? 0 : endTime / every;
}
// The free space a run's shots leave on their disk: a shot that would leave
// less is not taken, and no shot after it.
inline constexpr std::uint64_t ShotsLeaveFree = std::uint64_t{128} << 20;

// Where the shots of a run go.
struct ShotPlan {
  // Shots are written relative to this; nothing: no shot writes anything
  // (a replay watched in the window).
  std::optional<std::filesystem::path> dir = std::filesystem::path(".");
  // A shot every this many milliseconds of the script's time, up to its end,
  // as everyDir/shot-000001.png and on; 0 for none. Each is taken when its
  // time comes, before the keys of that time.
  std::uint32_t every = 0;
  std::filesystem::path everyDir;
  // The script's own shots replace no file but a PNG picture (a replay's,
  // which comes from outside).
  bool ownShotsOnlyOverPictures = false;
};

class ScriptPlayer {
 public:
  ScriptPlayer() = default;
  ScriptPlayer(KeyScript script, ShotPlan shots);

  // Every command whose time has come.
  void CarryOutDue(std::uint64_t clock);
  // The time of the next command; nothing when all are done.
  std::optional<std::uint64_t> NextTime() const;
  bool Done() const { return !NextTime(); }
  std::uint32_t EndTime() const { return endTime_; }

 private:
  std::optional<std::uint64_t> NextPeriodicShot() const;
  void TakeShot(const std::filesystem::path& path, bool onlyOverPicture);

  ScriptEvents events_;
  ScriptEvents::Place after_;         // past the next event
  std::optional<ScriptEvent> next_;   // the first event not yet carried out
  std::uint32_t endTime_ = 0;
  ShotPlan shots_;
  std::uint64_t periodicTaken_ = 0;  // shot-000001.png ... so far
  bool shotsStopped_ = false;        // the disk was nearly full
};
