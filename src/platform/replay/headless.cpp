// The headless backend: the screen stays in memory, the clock is virtual and
// the keys come from a script. It never sleeps: waiting moves the clock.
#include "platform/replay/headless.h"

#include <utility>

#include "platform/machine/backend.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/program.h"
#include "platform/machine/script_clock.h"
#include "platform/machine/script_player.h"
#include "platform/replay/replay.h"

Verdict StartHeadless(std::string_view script, const std::filesystem::path& shotDir) {
  const KeyScript parsed = ParseKeyScript(script);
  StartHeadless(parsed, shotDir);
  return parsed.verdict;
}

void StartHeadless(const KeyScript& script, const std::filesystem::path& shotDir) {
  StartHeadless(script, ShotPlan{shotDir, 0, {}});
}

void StartHeadless(KeyScript script, const ShotPlan& shots) {
  BuildMachine(std::make_unique<ScriptClock>(std::move(script), shots, true));
}

bool IsHeadless() { return TheMachine().backend->HeadlessRun(); }
