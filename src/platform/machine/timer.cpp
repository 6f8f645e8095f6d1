// Delay and the clock go to the backend; the random numbers are our own
// PCG32 generator in the machine, so a seed gives the same sequence on every
// machine.
#include "platform/machine/timer.h"

#include "platform/machine/machine.h"

void Delay(unsigned milliseconds) { TheMachine().backend->Delay(milliseconds); }
std::optional<std::string> WaitOutsideGame(unsigned milliseconds) {
  return TheMachine().backend->WaitOutsideGame(milliseconds);
}
std::uint32_t ClockMilliseconds() { return TheMachine().backend->Clock(); }
void Randomize() {
  Machine& m = TheMachine();
  m.random.Seed(m.backend->SeedBase() + m.backend->Clock());
}

int Random(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(TheMachine().random.Below(static_cast<std::uint32_t>(n)));
}
