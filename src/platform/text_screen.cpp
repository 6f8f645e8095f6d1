/*
 * Stands in for the text screen: calls do nothing, dumps are empty.
 */
#include "platform/text_screen.h"

void TextMode() {}
void TextColor(int) {}
void TextBackground(int) {}
void GotoXY(int, int) {}
void WriteText(std::string_view) {}
std::string TextScreenDump() { return {}; }
