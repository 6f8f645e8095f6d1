// Planted: the game flow and the game keys calling each other.
#include "core/game_flow.h"

#include "core/game_keys.h"
