#pragma once

// Lets the players save the running game into a slot.
void SaveGameScreen();
// Lets the players load a saved game; sets GameLoaded when one was loaded.
void LoadGameScreen();
