#include "platform/machine/script_clock.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/machine/game_files.h"
#include "platform/machine/machine.h"

namespace machine_detail {

// The machine used before any run was started: no keys will come and the
// clock is virtual, so a wait with nothing left to come ends the run as a
// headless script's end does.
Machine& BuildDefault() {
  auto unstarted = std::make_unique<ScriptClock>(KeyScript{}, ShotPlan{std::nullopt, 0, {}}, false);
  current = std::make_unique<Machine>(std::move(unstarted), std::make_unique<GameFiles>());
  return *current;
}

}  // namespace machine_detail
