// How the program ends: its exit, and the quit handler of the running game.
#pragma once

#include "platform/machine/program_exit.h"

// What closing the window, SIGINT, SIGTERM and SIGHUP do: the handler the
// game sets (its own quit) on the running machine, or ExitProgram(0) while
// none is set. nullptr removes the handler.
void SetQuitHandler(void (*handler)());
// Called by the window backend, inside one of the game's waits, when the
// player closes the window or the program gets SIGINT, SIGTERM or SIGHUP.
void QuitRequested();
