#include "results/save_screens.h"

// The save screen comes later; until then s after an attempt saves nothing.
void SaveGameScreen() {}
// The load screen comes later; until then nothing is loaded.
void LoadGameScreen() {}
