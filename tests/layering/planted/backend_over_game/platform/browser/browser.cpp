// Planted: the browser backend reaching up into the playfield.
#include "playfield/field_screen.h"
