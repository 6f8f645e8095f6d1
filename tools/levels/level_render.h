// A level drawn as the game draws its field screen, saved as a PNG.
#pragma once

#include <filesystem>

#include "playfield/level_format.h"

// The field screen of the level with `layers` in play, from above or from
// the side, drawn by the game's own code on a screen in memory; the worms'
// start cells in their colours. False when the file could not be written.
bool RenderLevel(const Level& level, const std::filesystem::path& png, bool topView, int layers);
