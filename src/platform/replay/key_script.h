// The key script of a headless run: UTF-8 text, one command a line.
//   wait MS      the script's time moves on by MS milliseconds
//   key NAME     one key: a character, or Enter Esc Space Backspace Tab Up
//                Down Left Right Home End PgUp PgDn Ins Del F1..F10
//                Ctrl-A..Ctrl-Z
//   text STRING  every character of the rest of the line as a key
//   byte N       the raw byte N (0..255)
//   shot FILE    the screen saved as a PNG
// A replay adds:
//   seed N       the random generator is seeded from N plus the clock
//   listed game|levels NAME
//                a file the game directory (or the bundled levels) held
//   file game|levels SIZE CHECK NAME
//                a file's bytes, in the "data" and "last" lines after it:
//   data BYTES   the line's bytes and a line feed; "last BYTES" without one.
//                A "\" starts "\\", "\r" or "\xHH"; SIZE and the 64-bit
//                FNV-1a CHECK (hexadecimal) say the bytes came through whole
//   end          the replay's last line
// A line whose first non-blank character is "#" is a comment, and so is a
// "#" after a blank following the argument of wait, key, byte and shot; the
// text of "text" is taken as it stands. Blank lines are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/text_file.h"

struct ScriptEvent {
  enum class Kind { Keys, Shot };
  std::uint32_t time = 0;
  Kind kind = Kind::Keys;
  std::string bytes;  // Keys: the bytes put into the keyboard buffer
  std::string file;   // Shot: where the picture goes
  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

struct EmbeddedFile {
  FilePlace place = FilePlace::Game;
  std::string name;
  std::optional<std::string> bytes;  // nothing: only listed, never read
};

struct KeyScript {
  std::vector<ScriptEvent> events;  // in script order
  std::uint32_t endTime = 0;        // the time after the last command
  std::uint64_t seed = 0;           // what the clock is added to when the generator is seeded
  std::vector<EmbeddedFile> files;  // a replay's files
  bool ended = false;               // the "end" line was there
  std::string error;                // "" when the script was taken, else a one-line reason
};

KeyScript ParseKeyScript(std::string_view text);

// A replay's lines for what it holds.
std::string ListedFileLine(FilePlace place, std::string_view name);
std::string EmbeddedFileLines(FilePlace place, std::string_view name, std::string_view bytes);
// Bytes as a replay writes them on one line: printable ASCII as it stands,
// anything else (and a blank at the line's end) escaped.
std::string EscapedBytes(std::string_view bytes);
std::uint64_t FileCheck(std::string_view bytes);

// The bytes a key name gives (an extended key 0 and its scan code); nothing
// for an unknown name.
std::optional<std::string> KeyNameBytes(std::string_view name);
