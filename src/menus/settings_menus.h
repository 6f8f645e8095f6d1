#pragma once

// "Asetukset": speed, keys, guide grid, growth, colours, the extra settings.
void SettingsMenu();
// "Lisäasetukset": view, edges, layer jump, number of layers.
void ExtraSettingsMenu();
// The settings menu's title and seven empty buttons on a cleared screen, as
// the screens opened from it leave it; the menu draws its texts itself.
void DrawSettingsScreen();
