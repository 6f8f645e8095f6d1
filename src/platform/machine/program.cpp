#include "platform/machine/program.h"

namespace {
void (*quitHandler)() = nullptr;
}  // namespace

[[noreturn]] void ExitProgram(int code) { throw ProgramExit{code}; }

void SetQuitHandler(void (*handler)()) { quitHandler = handler; }

void QuitRequested() {
  if (quitHandler) {
    quitHandler();
    return;
  }
  ExitProgram(0);
}
