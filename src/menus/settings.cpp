#include "menus/settings.h"

void InitSettings() {}
void SaveSettings() {}
void DefaultKeyBindings() {}
void DefaultColours() {}
