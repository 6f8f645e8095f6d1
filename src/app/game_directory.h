// Where the game's files are: the game directory the command line names
// (the current one by default) and the bundled levels.
#pragma once

#include <optional>
#include <string>

struct Options;

// Sets the game directory and the bundled level directory for the run, and
// clears the game directory of what killed writes left behind; a
// reason when the directory named cannot be used.
std::optional<std::string> ChooseGameDirectory(const Options& options);
