// A net game's start header: the seed and the host's files as a replay's
// header gives them, read as a stranger's replay is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/key_script.h"

// The header's text: the seed and every file, then "end".
std::string StartHeaderText(std::uint64_t seed, const std::vector<EmbeddedFile>& files);

// A header held to the replay's limits (each file within the game's read cap,
// plain names); it may carry no keys, waits or shots.
struct StartHeader {
  std::uint64_t seed = 0;
  std::vector<EmbeddedFile> files;
  Verdict verdict;  // well when taken, otherwise one line
};
StartHeader ReadStartHeader(std::string_view text);
