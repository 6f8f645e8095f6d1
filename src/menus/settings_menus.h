#pragma once

// "Asetukset": speed, keys, guide grid, growth, colours, the extra settings.
void SettingsMenu();
// "Lisäasetukset": view, edges, layer jump, number of layers.
void ExtraSettingsMenu();
