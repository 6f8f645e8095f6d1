#include "core/game_keys.h"

#include "core/game_flow.h"
