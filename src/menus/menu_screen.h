// The look every menu screen shares: a column of bevelled buttons 60 pixels
// apart, a yellow frame round the selected one and the help line at the foot.
#pragma once

#include <string>

inline constexpr int SelectionColour = 14;

// Buttons 1..count; nothing for a count of 0 or less. Leaves the colour at 26.
void DrawMenuButtons(int count);
// The frame round button m: drawn in 14, removed by drawing it in 0.
void DrawSelectionFrame(int button, int colour);
// Fills button m's text band (rows 60m + 60 .. 60m + 80, x 260..540) in 26.
void ClearButtonText(int button);
// The help line's 68 code page 437 bytes, arrows included.
const std::string& HelpLineText();
// The help line at (150, 565) in the given colour, default font.
void HelpLine(int colour);
