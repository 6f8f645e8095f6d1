// Function keys and cheat codes during play.
#pragma once

#include <cstdint>

void HandleGameKey(std::uint8_t key);
void MatchCheatCodes(std::uint8_t key);
