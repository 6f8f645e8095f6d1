/*
 * Keeps the quit handler in the machine and runs it, or throws ProgramExit, on request.
 */
#include "platform/machine/program.h"

#include "platform/machine/machine.h"

void SetQuitHandler(void (*handler)()) { TheMachine().quitHandler = handler; }

void QuitRequested() {
  if (const auto handler = TheMachine().quitHandler) {
    handler();
    return;
  }
  ExitProgram(0);
}
