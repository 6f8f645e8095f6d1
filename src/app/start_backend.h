// Starting the backend the command line asks for: a replay watched in the
// window or run headless, a headless script, or the window for play; and
// the recording of the run.
#pragma once

#include <string_view>

#include "platform/machine/verdict.h"

struct Options;

struct BackendStart {
  Verdict verdict;      // well when the backend runs; otherwise one line for stderr
  int status = 0;       // the exit status for that failure
  bool textLive = false;  // the text screen goes to the terminal as it is drawn
};

BackendStart StartBackend(const Options& options, std::string_view version);
