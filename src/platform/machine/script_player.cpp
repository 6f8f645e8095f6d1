#include "platform/machine/script_player.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <string>

#include "platform/machine/backend.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_admission.h"
#include "platform/machine/machine.h"
#include "platform/machine/png_shot.h"

namespace {

// A shot takes no more than its pixels and palette, with room to spare.
constexpr std::uint64_t LargestShot = std::uint64_t{ScreenWidth} * ScreenHeight + (64 << 10);

// The bytes free for us on the disk that holds dir; nothing when not known.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& dir) {
  struct statvfs disk {};
  if (::statvfs(dir.c_str(), &disk) != 0) return std::nullopt;
  return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

}  // namespace

ScriptPlayer::ScriptPlayer(KeyScript script, ShotPlan shots)
    : events_(std::move(script.events)), endTime_(script.endTime), shots_(std::move(shots)) {
  next_ = events_.Take(after_);
}

std::optional<std::uint64_t> ScriptPlayer::NextPeriodicShot() const {
  if (shots_.every == 0 || periodicTaken_ >= MostShots) return std::nullopt;
  const std::uint64_t t = (periodicTaken_ + 1) * shots_.every;
  if (t > endTime_) return std::nullopt;
  return t;
}

void ScriptPlayer::TakeShot(const std::filesystem::path& path, bool onlyOverPicture) {
  if (shotsStopped_) return;
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  if (const auto free = FreeBytes(dir); free && *free < ShotsLeaveFree + LargestShot) {
    std::fprintf(stderr, "kiemurakilpa: no more shots: the disk of %s would have less than %llu MiB free\n",
                 EscapedBytes(dir.string()).c_str(), static_cast<unsigned long long>(ShotsLeaveFree >> 20));
    shotsStopped_ = true;
    return;
  }
  if (!WritePngShot(path, ScreenPixels(), ScreenPalette(), onlyOverPicture))
    std::fprintf(stderr, "kiemurakilpa: cannot write the shot %s\n", EscapedBytes(path.string()).c_str());
}

void ScriptPlayer::CarryOutDue(std::uint64_t clock) {
  for (;;) {
    const auto periodic = NextPeriodicShot();
    const bool eventDue = next_ && next_->time <= clock;
    // A periodic shot comes before the commands of its time.
    if (periodic && *periodic <= clock && (!eventDue || *periodic <= next_->time)) {
      char name[32];
      std::snprintf(name, sizeof name, "shot-%06llu.png", static_cast<unsigned long long>(++periodicTaken_));
      TakeShot(shots_.everyDir / name, false);
      continue;
    }
    if (!eventDue) return;
    const ScriptEvent event = std::move(*next_);
    next_ = events_.Take(after_);
    if (event.kind == ScriptEvent::Kind::Keys) {
      AdmitKeys({event.time, event.bytes});
      continue;
    }
    // Without real time (a headless run, a replay's keys) a pause holds nothing.
    if (event.kind == ScriptEvent::Kind::Pause) continue;
    if (shots_.dir) TakeShot(*shots_.dir / event.file, shots_.ownShotsOnlyOverPictures);
    if (RunRecording* recorder = TheMachine().recorder.get()) recorder->Shot(event.time, event.file);
  }
}

std::optional<std::uint64_t> ScriptPlayer::NextTime() const {
  auto next = NextPeriodicShot();
  if (next_ && (!next || next_->time < *next)) next = next_->time;
  return next;
}
