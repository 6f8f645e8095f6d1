// The game's own files by their names, as the platform is told them.
#pragma once

#include <string_view>

// In any case: setup.cfg, save.cfg, save.001 to save.005, pisteet.dat and
// every level file name (taso<N><letter>.dat).
bool IsOwnGameFile(std::string_view name);
