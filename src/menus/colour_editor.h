#pragma once

// Adjusts the five setting colours with red, green and blue sliders, the
// palette reprogrammed at every step; Ctrl-P brings back the defaults.
void ColourEditor();
