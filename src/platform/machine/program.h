// How the program ends. Thrown through the game code and caught in main, so
// every destructor runs.
#pragma once

struct ProgramExit {
  int code = 0;
};

// Headless: the script has run out while the game waits (exit status 3).
struct ScriptEnded {};

[[noreturn]] void ExitProgram(int code);

// What closing the window, SIGINT and SIGTERM do: the handler the game sets
// (its own quit) on the running machine, or ExitProgram(0) while none is
// set. nullptr removes the handler.
void SetQuitHandler(void (*handler)());
// Called by the window backend, inside one of the game's waits, when the
// player closes the window or the program gets SIGINT or SIGTERM.
void QuitRequested();
