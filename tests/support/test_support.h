// Shared helpers of the tests: a fresh game state on a fresh headless screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/game_state.h"

// Zero-fills the game state and starts a headless run on the given script
// (empty by default); a bad script fails the calling test.
void FreshGame(std::string_view script = "");

// The screen's pixels as one 64-bit FNV-1a hash: a whole picture checked byte
// for byte against the one a known-good drawing gave.
std::uint64_t ScreenFingerprint();
