// The look every menu screen shares: a column of bevelled buttons 60 pixels
// apart, a yellow frame round the selected one and the help line at the foot,
// and the keys that move through a menu.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// A menu title in the triplex font at the given size, colour 15, top at y = 1;
// the default font is in effect again afterwards.
void DrawMenuTitle(std::string_view text, int x, int size);

// What a button shows: CP437 text at its own x, on the button's text row.
struct ButtonText {
  std::string text;
  int x = 0;
  int colour = 0;
};
void DrawButtonText(int button, const ButtonText& text);

// The next key of a menu. An extended key's 0 is a key of its own, so the
// arrows arrive as their scan codes, like the capitals H P K M. With
// dropSpace a space is passed over without a pass of the menu.
std::uint8_t ReadMenuKey(bool dropSpace);
// Enter, Esc, left and right make the selected button act.
bool ActsOnButton(std::uint8_t key);
// Up and down move the selection; it wraps within 1..count.
void MoveSelection(std::uint8_t key, int& selection, int count);
