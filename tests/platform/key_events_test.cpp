#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/key_events.h"

namespace {

using namespace std::string_literals;

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the array holds; the event was zeroed, so the text always
  // ends in a zero.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// What SDL gives for one key press, as events in order, and what the game
// reads from them; a held key is its events again with repeat set.
struct Case {
  const char* what;
  std::vector<SDL_Event> events;
  std::string bytes;
  // Defaults to None, so rows for ordinary keys can leave it out.
  WindowKey window = WindowKey::None;
};

TEST(KeyTranslator, SdlEventsInBytesOut) {
  // Printable characters come from the text event, which knows layout and Shift: SDLK_a with "A"
  // gives "A". Enter, Backspace, arrows and Ctrl letters come from the key-down, and a text that
  // follows them is dropped, so Ctrl+P with "p" gives only 0x10. Keypad 8 depends on Num Lock: "8"
  // with it, the Up bytes 0 and 0x48 without.
  const std::vector<Case> cases{
      {"a letter", {KeyDown(SDLK_a), Text("a")}, "a"},
      {"a capital", {KeyDown(SDLK_a, KMOD_LSHIFT), Text("A")}, "A"},
      {"ä on a Finnish layout", {KeyDown(SDLK_QUOTE), Text("ä")}, "\x84"},
      {"ä typed on a US layout (no key of its own)", {KeyDown(SDLK_UNKNOWN), Text("ä")}, "\x84"},
      {"å", {KeyDown(SDLK_LEFTBRACKET), Text("å")}, "\x86"},
      {"@ through AltGr", {KeyDown(SDLK_2, KMOD_RALT), Text("@")}, "@"},
      {"a character without a code page 437 byte", {KeyDown(SDLK_e, KMOD_RALT), Text("€")}, ""},
      {"Enter", {KeyDown(SDLK_RETURN)}, "\r"},
      {"keypad Enter", {KeyDown(SDLK_KP_ENTER, KMOD_NUM)}, "\r"},
      {"Esc", {KeyDown(SDLK_ESCAPE)}, "\x1b"},
      {"Backspace with its control text", {KeyDown(SDLK_BACKSPACE), Text("\b")}, "\b"},
      {"Tab with its control text", {KeyDown(SDLK_TAB), Text("\t")}, "\t"},
      {"an arrow", {KeyDown(SDLK_LEFT)}, "\0\x4b"s},
      {"F1", {KeyDown(SDLK_F1)}, "\0\x3b"s},
      {"F10", {KeyDown(SDLK_F10)}, "\0\x44"s},
      {"Del", {KeyDown(SDLK_DELETE)}, "\0\x53"s},
      {"Ctrl+P", {KeyDown(SDLK_p, KMOD_LCTRL)}, "\x10"},
      {"Ctrl+P where the layout types the letter too", {KeyDown(SDLK_p, KMOD_LCTRL), Text("p")}, "\x10"},
      {"keypad 8 with Num Lock", {KeyDown(SDLK_KP_8, KMOD_NUM), Text("8")}, "8"},
      {"keypad 8 without Num Lock", {KeyDown(SDLK_KP_8)}, "\0\x48"s},
      {"keypad 4 without Num Lock, a layout typing its digit", {KeyDown(SDLK_KP_4), Text("4")}, "\0\x4b"s},
      {"keypad 0 without Num Lock", {KeyDown(SDLK_KP_0)}, "\0\x52"s},
      {"keypad 5 without Num Lock", {KeyDown(SDLK_KP_5)}, ""},
      {"a held letter", {KeyDown(SDLK_x), Text("x"), KeyDown(SDLK_x, 0, true), Text("x")}, "xx"},
      {"a held arrow", {KeyDown(SDLK_UP), KeyDown(SDLK_UP, 0, true), KeyDown(SDLK_UP, 0, true)}, "\0\x48\0\x48\0\x48"s},
      {"a modifier alone", {KeyDown(SDLK_LSHIFT, KMOD_LSHIFT)}, ""},
      {"Pause", {KeyDown(SDLK_PAUSE)}, "", WindowKey::Pause},
      {"PrintScreen", {KeyDown(SDLK_PRINTSCREEN)}, "", WindowKey::PrintScreen},
      {"F11", {KeyDown(SDLK_F11)}, "", WindowKey::ToggleFullScreen},
      {"Alt+Enter", {KeyDown(SDLK_RETURN, KMOD_LALT)}, "", WindowKey::ToggleFullScreen},
      {"Alt+Enter held: one switch", {KeyDown(SDLK_RETURN, KMOD_LALT), KeyDown(SDLK_RETURN, KMOD_LALT, true)}, "",
       WindowKey::ToggleFullScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTranslator translator;
    std::string bytes;
    WindowKey window = WindowKey::None;
    for (const SDL_Event& e : c.events) {
      const KeyEventResult r = translator.Take(e);
      bytes += r.bytes;
      // Keeps the last real action, so a later event that returns None does not erase it.
      if (r.window != WindowKey::None) window = r.window;
    }
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(window, c.window);
  }
}

// A held key's repeats are marked, and so is the text that follows one, so
// the buffer can leave out a repeat of the key already waiting last.
TEST(KeyTranslator, AHeldKeysRepeatsAreMarked) {
  KeyTranslator translator;
  const struct {
    SDL_Event event;
    bool repeat;
  } events[] = {{KeyDown(SDLK_x), false}, {Text("x"), false}, {KeyDown(SDLK_x, 0, true), true},
                {Text("x"), true},        {KeyDown(SDLK_UP), false}, {KeyDown(SDLK_UP, 0, true), true}};
  for (const auto& e : events) EXPECT_EQ(translator.Take(e.event).repeat, e.repeat);
}

// The key that ends a pause is the window's: neither it nor its text is typed,
// and the key after it is typed as usual.
TEST(KeyTranslator, TheTextOfADroppedKeyIsNotTyped) {
  KeyTranslator translator;
  EXPECT_EQ(translator.Take(KeyDown(SDLK_a)).bytes, "");
  // Must come after the key-down and before its text event, since it applies to the last key
  // taken.
  translator.DropTextOfLastKey();
  EXPECT_EQ(translator.Take(Text("a")).bytes, "");
  // The drop covers one key only: the next key-down starts afresh and its text is typed.
  EXPECT_EQ(translator.Take(KeyDown(SDLK_b)).bytes, "");
  EXPECT_EQ(translator.Take(Text("b")).bytes, "b");
}

}  // namespace
