// Planted: the field screen reaching up into the menus.
#include "playfield/field_screen.h"

#include "menus/menu_screen.h"
