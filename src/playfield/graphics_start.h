#pragma once

// Enters the 800 x 600 256-colour mode.
void StartGraphics();
