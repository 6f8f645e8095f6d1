#include "platform/machine/program.h"

#include "platform/machine/machine.h"

void SetQuitHandler(void (*handler)()) { TheMachine().quitHandler = handler; }

void HandleQuitRequest() {
  if (const auto handler = TheMachine().quitHandler) {
    handler();
    return;
  }
  ExitProgram(0);
}

void StopBackend() { TheMachine().backend->Stop(); }
