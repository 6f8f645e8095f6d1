// SDL's keyboard events as the bytes the game reads: text input gives its
// code page 437 bytes on any layout, keys without text give their PC bytes
// (an extended key 0 and its scan code). A few keys belong to the window.
#pragma once

#include <SDL.h>

#include <string>

enum class WindowKey { None, Pause, PrintScreen, ToggleFullScreen };

struct KeyEventResult {
  std::string bytes;                   // for the game's key buffer
  WindowKey window = WindowKey::None;  // for the window itself, never the game
  bool repeat = false;                 // a held key's repeat
};

class KeyTranslator {
 public:
  KeyEventResult Take(const SDL_Event& event);
  // The text of the key just pressed is not typed (its press was the
  // window's, e.g. the key that ends a pause).
  void DropTextOfLastKey() { dropAnyText_ = true; }

 private:
  char32_t dropText_ = 0;  // the letter of a Ctrl+letter, if its text follows
  bool dropAnyText_ = false;
  bool repeating_ = false;  // the last key down was a repeat: so is its text
};
