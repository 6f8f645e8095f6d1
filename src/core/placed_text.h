// A text of the game placed by its top-left corner: the lines of the boxes
// over the field.
#pragma once

#include <string>

// Empty when there is none.
struct PlacedText {
  std::string text;  // code page 437
  int x = 0;
  int y = 0;
  friend bool operator==(const PlacedText&, const PlacedText&) = default;
};
