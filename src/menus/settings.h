// The settings and setup.cfg.
#pragma once

void InitSettings();
void SaveSettings();
void DefaultKeyBindings();
void DefaultColours();

// The settings a finished normal game needs to enter the top ten, each on its
// own for the settings menus, which mark a value that fails its check.
bool SpeedQualifiesForTopTen();   // Speed at most 50
bool GrowthQualifiesForTopTen();  // Growth at least 20; endless growth counts
bool LayersQualifyForTopTen();    // every layer in play
bool SettingsQualifyForTopTen();  // all three
