// One key typed into a name that is stored as a line of a text file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/keyboard.h"

// Backspace removes the last character (an empty name stays empty). Only a
// printable character is ever taken: a control byte (Esc, Tab, a line feed,
// a Ctrl-Z, byte 127) would stand in the name unseen, and a line feed or a
// Ctrl-Z would also break the name's line when its file is read back. An
// extended key (an arrow, Home, Delete, F1 ...) is no text: its scan code is
// read here and both bytes are dropped. A printable key is appended while
// there is room.
inline void TypeIntoName(std::string& name, std::uint8_t key, bool room) {
  constexpr std::uint8_t FirstPrintable = 32, Delete = 127;
  if (key == Key::Extended) {
    ReadKey();
  } else if (key == Key::Backspace) {
    if (!name.empty()) name.pop_back();
  } else if (key >= FirstPrintable && key != Delete && room) {
    name += static_cast<char>(key);
  }
}
