// Playing a replay: its text read whole, and its own game files held in
// memory, so it never reads or changes the player's files.
#pragma once

#include <string>
#include <string_view>

#include "platform/replay/key_script.h"

struct ReplayRead {
  KeyScript script;
  std::string error;  // "" when whole, otherwise one line
};

// A replay's text taken as a whole: a damaged one (an embedded file garbled,
// the end line missing) gives the reason.
ReplayRead ParseReplay(std::string_view text);

// From now on the game's files are the replay's, in memory.
void UseReplayFiles(const KeyScript& replay);
