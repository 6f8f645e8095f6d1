// The settings menu's empty screen, drawn by the menu and by the screens it
// opens as they close.
#pragma once

// The buttons of "Asetukset".
inline constexpr int SettingsButtons = 7;

// The settings menu's title and seven empty buttons on a cleared screen; the
// menu draws its texts itself.
void DrawSettingsScreen();
