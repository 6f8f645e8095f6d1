// Where the game's files are: the game directory the command line names
// (the current one by default) and the bundled levels.
#pragma once

#include "platform/machine/verdict.h"

struct Options;

// Sets the game directory and the bundled level directory for the run, and
// clears the game directory of what killed writes left behind; failed,
// with the reason, when the directory named cannot be used.
Verdict ChooseGameDirectory(const Options& options);
