#include "platform/replay/script_player.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/graphics.h"
#include "platform/machine/machine.h"
#include "platform/replay/png_shot.h"

ScriptPlayer::ScriptPlayer(const KeyScript& script, std::filesystem::path shotDir)
    : events_(script.events.begin(), script.events.end()), endTime_(script.endTime), shotDir_(std::move(shotDir)) {}

void ScriptPlayer::CarryOutDue(std::uint64_t clock) {
  while (!events_.empty() && events_.front().time <= clock) {
    const ScriptEvent event = std::move(events_.front());
    events_.pop_front();
    if (event.kind == ScriptEvent::Kind::Keys) {
      for (const char b : event.bytes) Keys().Push(static_cast<std::uint8_t>(b));
      continue;
    }
    const std::filesystem::path path = shotDir_ / event.file;
    if (!WritePngShot(path, ScreenPixels(), ScreenPalette()))
      std::fprintf(stderr, "kiemurakilpa: cannot write the shot %s\n", path.c_str());
    if (RunRecording* recorder = TheMachine().recorder.get()) recorder->Shot(event.time, event.file);
  }
}

std::optional<std::uint64_t> ScriptPlayer::NextTime() const {
  if (events_.empty()) return std::nullopt;
  return events_.front().time;
}

void AddShotsEvery(KeyScript& script, std::uint32_t every, const std::filesystem::path& dir) {
  if (every == 0) return;
  std::vector<ScriptEvent> merged;
  auto next = script.events.begin();
  int number = 0;
  for (std::uint64_t t = every; t <= script.endTime; t += every) {
    for (; next != script.events.end() && next->time < t; ++next) merged.push_back(std::move(*next));
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06d.png", ++number);
    merged.push_back({static_cast<std::uint32_t>(t), ScriptEvent::Kind::Shot, {}, (dir / name).string()});
  }
  for (; next != script.events.end(); ++next) merged.push_back(std::move(*next));
  script.events = std::move(merged);
}
