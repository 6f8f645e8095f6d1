// The 80 x 25 colour text screen the program leaves behind when it ends.
#pragma once

#include <string>
#include <string_view>

void TextMode();                       // switches to the text screen, cleared
void TextColor(int colour);            // 0..15
void TextBackground(int colour);       // 0..7
void GotoXY(int column, int row);      // counted from 1
void WriteText(std::string_view text); // code page 437 bytes at the cursor

// The text screen as 25 lines of UTF-8, trailing blanks removed.
std::string TextScreenDump();
