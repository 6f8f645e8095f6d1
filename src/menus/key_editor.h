#pragma once

// Shows and changes the players' steering keys.
void KeyEditor();
