#pragma once

// Programs the palette from the colour settings and the fixed ramps.
void ApplyPalette();
