#include "platform/window/key_events.h"

#include <optional>

#include "platform/machine/cp437.h"
#include "platform/machine/keyboard.h"

namespace {

std::string Extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The bytes an SDL key gives by itself, without text input: the keys that
// type no character. Ctrl+letter is handled apart.
std::optional<std::string> SpecialKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return std::string("\r");
    case SDLK_ESCAPE: return std::string("\x1b");
    case SDLK_BACKSPACE: return std::string("\b");
    case SDLK_TAB: return std::string("\t");
    case SDLK_UP: return Extended(Key::Up);
    case SDLK_DOWN: return Extended(Key::Down);
    case SDLK_LEFT: return Extended(Key::Left);
    case SDLK_RIGHT: return Extended(Key::Right);
    case SDLK_HOME: return Extended(Key::Home);
    case SDLK_END: return Extended(Key::End);
    case SDLK_PAGEUP: return Extended(Key::PgUp);
    case SDLK_PAGEDOWN: return Extended(Key::PgDn);
    case SDLK_INSERT: return Extended(Key::Ins);
    case SDLK_DELETE: return Extended(Key::Del);
    default: break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10)
    return Extended(static_cast<std::uint8_t>(Key::F1 + (key.sym - SDLK_F1)));
  // Without Num Lock the keypad is the cursor block, as on the PC.
  if ((key.mod & KMOD_NUM) == 0) {
    switch (key.sym) {
      case SDLK_KP_8: return Extended(Key::Up);
      case SDLK_KP_2: return Extended(Key::Down);
      case SDLK_KP_4: return Extended(Key::Left);
      case SDLK_KP_6: return Extended(Key::Right);
      case SDLK_KP_7: return Extended(Key::Home);
      case SDLK_KP_1: return Extended(Key::End);
      case SDLK_KP_9: return Extended(Key::PgUp);
      case SDLK_KP_3: return Extended(Key::PgDn);
      case SDLK_KP_0: return Extended(Key::Ins);
      case SDLK_KP_PERIOD: return Extended(Key::Del);
      case SDLK_KP_5: return std::string();  // the keypad's middle key types nothing
      default: break;
    }
  }
  return std::nullopt;
}

bool IsKeypadDigitOrPoint(SDL_Keycode sym) {
  return (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD;
}

}  // namespace

KeyEventResult KeyTranslator::Take(const SDL_Event& event) {
  KeyEventResult result;
  if (event.type == SDL_KEYDOWN) {
    // A held key repeats as further KEYDOWN and TEXTINPUT events.
    dropText_ = 0;
    dropAnyText_ = false;
    repeating_ = event.key.repeat != 0;
    result.repeat = repeating_;
    const SDL_Keysym& key = event.key.keysym;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0 && !alt;
    if (key.sym == SDLK_PAUSE) {
      result.window = WindowKey::Pause;
    } else if (key.sym == SDLK_PRINTSCREEN) {
      result.window = WindowKey::PrintScreen;
    } else if (key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER))) {
      if (event.key.repeat == 0) result.window = WindowKey::ToggleFullScreen;
    } else if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
      result.bytes = std::string(1, static_cast<char>(key.sym - SDLK_a + 1));
      dropText_ = static_cast<char32_t>(key.sym);  // its text, if any follows, is not typed too
    } else if (const auto bytes = SpecialKey(key)) {
      result.bytes = *bytes;
      // A keypad key that gave a cursor key types no digit as well, whatever
      // the layout's text says.
      if (IsKeypadDigitOrPoint(key.sym)) dropAnyText_ = true;
    }
    return result;
  }
  if (event.type == SDL_TEXTINPUT) {
    result.repeat = repeating_;
    if (dropAnyText_) {
      dropAnyText_ = false;
      return result;
    }
    const auto chars = DecodeUtf8(event.text.text);
    if (!chars) return result;
    for (const char32_t c : *chars) {
      if (dropText_ != 0 && (c == dropText_ || c == dropText_ - 32)) {
        dropText_ = 0;
        continue;
      }
      if (c < 32 || c == 0x7F) continue;  // control keys come from KEYDOWN
      if (const auto byte = UnicodeToCp437(c)) result.bytes += static_cast<char>(*byte);
    }
  }
  return result;
}
