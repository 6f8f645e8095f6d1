#include "menus/main_menu.h"

void MainMenu() {}
