#include "platform/machine/program.h"

#include <utility>

#include "platform/machine/machine.h"

void SetQuitHandler(void (*handler)()) { TheMachine().quitHandler = handler; }

void SetBeforeQuit(void (*step)()) { TheMachine().beforeQuit = step; }

void HandleQuitRequest() {
  if (const auto step = std::exchange(TheMachine().beforeQuit, nullptr)) step();
  if (const auto handler = TheMachine().quitHandler) {
    handler();
    return;
  }
  ExitProgram(0);
}

void StopBackend() { TheMachine().backend->Stop(); }
