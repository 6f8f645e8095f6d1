// The headless backend: the screen stays in memory, the clock is virtual and
// the keys come from a script. It never sleeps: waiting moves the clock.
#include "platform/headless.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/png_shot.h"
#include "platform/program.h"

namespace {

class Headless final : public Backend {
 public:
  Headless(KeyScript script, std::filesystem::path shotDir, bool started)
      : events_(script.events.begin(), script.events.end()),
        endTime_(script.endTime),
        shotDir_(std::move(shotDir)),
        started_(started) {}

  bool KeyPressed() override {
    CarryOutDueEvents();
    EndIfScriptDone();
    return !Keys().Empty();
  }

  std::uint8_t ReadKey() override {
    CarryOutDueEvents();
    // An empty buffer: the clock jumps to the next event (a shot is taken on
    // the way), and to the script's end when none is left.
    while (Keys().Empty()) {
      if (events_.empty()) {
        clock_ = std::max<std::uint64_t>(clock_, endTime_);
        throw ScriptEnded{};
      }
      clock_ = std::max<std::uint64_t>(clock_, events_.front().time);
      CarryOutDueEvents();
    }
    return Keys().Pop();
  }

  void Delay(unsigned milliseconds) override {
    // Even a Delay(0) lets time pass, so a loop of them reaches the end.
    clock_ += milliseconds == 0 ? 1 : milliseconds;
    CarryOutDueEvents();
    EndIfScriptDone();
  }

  std::uint32_t Clock() const override { return static_cast<std::uint32_t>(clock_); }
  std::uint64_t Seed() const override { return clock_; }
  bool HeadlessRun() const override { return started_; }

 private:
  void CarryOutDueEvents() {
    while (!events_.empty() && events_.front().time <= clock_) {
      const ScriptEvent event = std::move(events_.front());
      events_.pop_front();
      if (event.kind == ScriptEvent::Kind::Keys) {
        for (const char b : event.bytes) Keys().Push(static_cast<std::uint8_t>(b));
      } else {
        TakeShot(event.file);
      }
    }
  }

  void TakeShot(const std::string& file) const {
    const std::filesystem::path path = shotDir_ / file;
    if (!WritePngShot(path, ScreenPixels(), ScreenPalette()))
      std::fprintf(stderr, "kiemurakilpa: cannot write the shot %s\n", path.c_str());
  }

  void EndIfScriptDone() const {
    if (Keys().Empty() && events_.empty() && clock_ >= endTime_) throw ScriptEnded{};
  }

  std::deque<ScriptEvent> events_;
  std::uint64_t clock_ = 0;
  std::uint32_t endTime_ = 0;
  std::filesystem::path shotDir_ = ".";
  bool started_ = false;
};

}  // namespace

std::unique_ptr<Backend> UnstartedHeadless() { return std::make_unique<Headless>(KeyScript{}, ".", false); }

std::string StartHeadless(std::string_view script, const std::filesystem::path& shotDir) {
  KeyScript parsed = ParseKeyScript(script);
  std::string error = parsed.error;
  BuildMachine(std::make_unique<Headless>(std::move(parsed), shotDir, true));
  return error;
}

bool IsHeadless() { return TheMachine().backend->HeadlessRun(); }
