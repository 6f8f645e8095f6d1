/*
 * Redraws the settings menu's frame, clearing first so nothing new is wiped.
 */
#include "menus/settings_screen.h"

#include "menus/menu_screen.h"
#include "platform/machine/graphics.h"

void DrawSettingsScreen() {
  ClearDevice();
  DrawMenuTitle("Asetukset", 213, 8);
  DrawMenuButtons(SettingsButtons);
}
