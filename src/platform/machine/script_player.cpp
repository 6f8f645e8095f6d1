#include "platform/machine/script_player.h"

#include <cstdio>
#include <string>

#include "platform/machine/backend.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_admission.h"
#include "platform/machine/machine.h"
#include "platform/machine/png_shot.h"

ScriptPlayer::ScriptPlayer(KeyScript script, ShotPlan shots)
    : events_(std::move(script.events)), endTime_(script.endTime), shots_(std::move(shots)) {}

const ScriptEvent* ScriptPlayer::NextEvent() const { return next_ < events_.size() ? &events_[next_] : nullptr; }

std::optional<std::uint64_t> ScriptPlayer::NextPeriodicShot() const {
  if (shots_.every == 0 || periodicTaken_ >= MostShots) return std::nullopt;
  const std::uint64_t t = (periodicTaken_ + 1) * shots_.every;
  if (t > endTime_) return std::nullopt;
  return t;
}

void ScriptPlayer::TakeShot(const std::filesystem::path& path) const {
  if (!WritePngShot(path, ScreenPixels(), ScreenPalette()))
    std::fprintf(stderr, "kiemurakilpa: cannot write the shot %s\n", EscapedBytes(path.string()).c_str());
}

void ScriptPlayer::CarryOutDue(std::uint64_t clock) {
  for (;;) {
    const auto periodic = NextPeriodicShot();
    const ScriptEvent* due = NextEvent();
    if (due && due->time > clock) due = nullptr;
    // A periodic shot comes before the commands of its time.
    if (periodic && *periodic <= clock && (!due || *periodic <= due->time)) {
      char name[32];
      std::snprintf(name, sizeof name, "shot-%06llu.png", static_cast<unsigned long long>(++periodicTaken_));
      TakeShot(shots_.everyDir / name);
      continue;
    }
    if (!due) return;
    const ScriptEvent& event = *due;
    ++next_;
    if (event.kind == ScriptEvent::Kind::Keys) {
      AdmitKeys({event.time, event.bytes});
      continue;
    }
    if (shots_.dir) TakeShot(*shots_.dir / event.file);
    if (RunRecording* recorder = TheMachine().recorder.get()) recorder->Shot(event.time, event.file);
  }
}

std::optional<std::uint64_t> ScriptPlayer::NextTime() const {
  auto next = NextPeriodicShot();
  if (const ScriptEvent* event = NextEvent(); event && (!next || event->time < *next)) next = event->time;
  return next;
}
