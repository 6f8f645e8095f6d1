// The headless backend: no window, the screen in memory, a virtual clock and
// keys from a script.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Starts a fresh headless run from the text of a key script: graphics reset,
// keyboard buffer emptied, clock at 0. Shots are written relative to shotDir.
// Returns "" when the script was taken, otherwise a one-line reason.
std::string StartHeadless(std::string_view script, const std::filesystem::path& shotDir = ".");
bool IsHeadless();
