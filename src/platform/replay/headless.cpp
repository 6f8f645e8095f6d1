// The headless backend: the screen stays in memory, the clock is virtual and
// the keys come from a script. It never sleeps: waiting moves the clock.
#include "platform/replay/headless.h"

#include <algorithm>
#include <utility>

#include "platform/machine/backend.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/program.h"
#include "platform/machine/script_player.h"
#include "platform/replay/replay.h"

namespace {

class Headless final : public Backend {
 public:
  Headless(KeyScript script, ShotPlan shots, bool started)
      : seed_(script.seed), player_(std::move(script), std::move(shots)), started_(started) {}

  bool KeyPressed() override {
    player_.CarryOutDue(clock_);
    EndIfScriptDone();
    return !Keys().Empty();
  }

  std::uint8_t ReadKey() override {
    player_.CarryOutDue(clock_);
    // An empty buffer: the clock jumps to the next command (a shot is taken
    // on the way), and to the script's end when none is left.
    while (Keys().Empty()) {
      const auto next = player_.NextTime();
      if (!next) {
        clock_ = std::max<std::uint64_t>(clock_, player_.EndTime());
        throw ScriptEnded{};
      }
      clock_ = std::max(clock_, *next);
      player_.CarryOutDue(clock_);
    }
    return Keys().Pop();
  }

  void Delay(unsigned milliseconds) override {
    // Even a Delay(0) lets time pass, so a loop of them reaches the end.
    clock_ += milliseconds == 0 ? 1 : milliseconds;
    player_.CarryOutDue(clock_);
    EndIfScriptDone();
  }

  std::uint32_t Clock() const override { return static_cast<std::uint32_t>(clock_); }
  std::uint64_t SeedBase() const override { return seed_; }
  bool HeadlessRun() const override { return started_; }

 private:
  void EndIfScriptDone() const {
    if (Keys().Empty() && player_.Done() && clock_ >= player_.EndTime()) throw ScriptEnded{};
  }

  std::uint64_t seed_ = 0;
  ScriptPlayer player_;
  std::uint64_t clock_ = 0;
  bool started_ = false;
};

}  // namespace

std::string StartHeadless(std::string_view script, const std::filesystem::path& shotDir) {
  const KeyScript parsed = ParseKeyScript(script);
  StartHeadless(parsed, shotDir);
  return parsed.error;
}

void StartHeadless(const KeyScript& script, const std::filesystem::path& shotDir) {
  StartHeadless(script, ShotPlan{shotDir, 0, {}});
}

void StartHeadless(KeyScript script, const ShotPlan& shots) {
  BuildMachine(std::make_unique<Headless>(std::move(script), shots, true));
}

bool IsHeadless() { return TheMachine().backend->HeadlessRun(); }
