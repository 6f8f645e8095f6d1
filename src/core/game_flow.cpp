#include "core/game_flow.h"

void RunGame() {}
void ResetAttempt() {}
