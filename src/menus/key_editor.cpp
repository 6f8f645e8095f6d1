#include "menus/key_editor.h"

// The key editor comes later; until then F2 during play changes nothing.
void KeyEditor() {}
