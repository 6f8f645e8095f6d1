// How the program ends. Thrown through the game code and caught in main, so
// every destructor runs.
#pragma once

struct ProgramExit {
  int code = 0;
};

// Headless: the script has run out while the game waits (exit status 3).
struct ScriptEnded {};

[[noreturn]] inline void ExitProgram(int code) { throw ProgramExit{code}; }
