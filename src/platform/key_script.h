// The key script of a headless run: UTF-8 text, one command a line.
//   wait MS      the script's time moves on by MS milliseconds
//   key NAME     one key: a character, or Enter Esc Space Backspace Tab Up
//                Down Left Right Home End PgUp PgDn Ins Del F1..F10
//                Ctrl-A..Ctrl-Z
//   text STRING  every character of the rest of the line as a key
//   byte N       the raw byte N (0..255)
//   shot FILE    the screen saved as a PNG
// A line whose first non-blank character is "#" is a comment, and so is a
// "#" after a blank following the argument of wait, key, byte and shot; the
// text of "text" is taken as it stands. Blank lines are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ScriptEvent {
  enum class Kind { Keys, Shot };
  std::uint32_t time = 0;
  Kind kind = Kind::Keys;
  std::string bytes;  // Keys: the bytes put into the keyboard buffer
  std::string file;   // Shot: where the picture goes
  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

struct KeyScript {
  std::vector<ScriptEvent> events;  // in script order
  std::uint32_t endTime = 0;        // the time after the last command
  std::string error;                // "" when the script was taken, else a one-line reason
};

KeyScript ParseKeyScript(std::string_view text);

// The bytes a key name gives (an extended key 0 and its scan code); nothing
// for an unknown name.
std::optional<std::string> KeyNameBytes(std::string_view name);
