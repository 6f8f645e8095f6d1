#include <cstdio>

#include "core/game_flow.h"
#include "platform/program.h"

int main() {
  try {
    RunGame();
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const ScriptEnded&) {
    return 3;
  }
  return 0;
}
