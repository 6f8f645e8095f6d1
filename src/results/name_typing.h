// One key typed into a name that is stored as a line of a text file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/keyboard.h"

// Backspace removes the last character (an empty name stays empty). A line
// feed or a Ctrl-Z would break the name's line when its file is read back, so
// neither is ever taken. An extended key (an arrow, Home, Delete, F1 ...) is
// no text: its scan code is read here and both bytes are dropped. Any other
// key is appended while there is room.
inline void TypeIntoName(std::string& name, std::uint8_t key, bool room) {
  constexpr std::uint8_t LineFeed = 10, EndOfData = 26;
  if (key == Key::Extended) {
    ReadKey();
  } else if (key == Key::Backspace) {
    if (!name.empty()) name.pop_back();
  } else if (key != LineFeed && key != EndOfData && room) {
    name += static_cast<char>(key);
  }
}
