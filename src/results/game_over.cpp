#include "results/game_over.h"

// The siege result box comes later.
void ShowGameResult() {}
