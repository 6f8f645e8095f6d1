// How the program ends: its exit, the quit handler of the running game, and
// the running backend stopped.
#pragma once

#include "platform/machine/program_exit.h"

// What closing the window, SIGINT, SIGTERM and SIGHUP do: the handler the
// game sets (its own quit) on the running machine, or ExitProgram(0) while
// none is set. nullptr removes the handler.
void SetQuitHandler(void (*handler)());
// Work that such a quit finishes before the handler runs, once; nullptr: none.
// The quit then ends the program as any other does, by ExitProgram.
void SetBeforeQuit(void (*step)());
// Called by a backend, inside one of the game's waits, when the player
// closes the window or the program gets SIGINT, SIGTERM or SIGHUP.
void HandleQuitRequest();
// Stops whatever backend runs, at the program's end (the window closes);
// the rest of the machine (the text screen the game left) stays.
void StopBackend();
