#include "core/game_keys.h"

void HandleGameKey(std::uint8_t) {}
void MatchCheatCodes(std::uint8_t) {}
