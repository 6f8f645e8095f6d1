// The key script of a headless run: UTF-8 text, one command a line.
//   wait MS      the script's time moves on by MS milliseconds
//   key NAME     one key: a character, or Enter Esc Space Backspace Tab Up
//                Down Left Right Home End PgUp PgDn Ins Del F1..F10
//                Ctrl-A..Ctrl-Z, and Pause (the Pause key: it holds a net
//                game; a run on its own, which has no real time, holds nothing)
//   text STRING  every character of the rest of the line as a key
//   byte N       the raw byte N (0..255)
//   shot FILE    the screen saved as a PNG
// A replay adds (read in replay.cpp; its waits are a day at most, its shot
// names plain file names):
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

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/escaped_bytes.h"
#include "platform/machine/text_file.h"
#include "platform/machine/verdict.h"

struct ScriptEvent {
  enum class Kind { Keys, Shot, Pause };
  std::uint32_t time = 0;
  Kind kind = Kind::Keys;
  std::string bytes;  // Keys: the bytes put into the keyboard buffer
  std::string file;   // Shot: where the picture goes
  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

// A script's events held compactly, one after another in a string: their
// length and kind (a byte for a short one) and, when the time moves, how far
// (a byte or more) before each event's bytes, so a replay of single keys takes less memory
// than its text. Read in order, each event as a ScriptEvent.
class ScriptEvents {
 public:
  // Where the next event starts, and the time of the one before it.
  struct Place {
    std::size_t at = 0;
    std::uint32_t time = 0;
  };
  // The event at place, and place moved past it; nothing at the end.
  std::optional<ScriptEvent> Take(Place& place) const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ScriptEvent;
    using difference_type = std::ptrdiff_t;
    using pointer = const ScriptEvent*;
    using reference = const ScriptEvent&;

    Iterator() = default;
    const ScriptEvent& operator*() const { return *event_; }
    const ScriptEvent* operator->() const { return &*event_; }
    Iterator& operator++() {
      at_ = next_.at;
      event_ = events_->Take(next_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class ScriptEvents;
    Iterator(const ScriptEvents& events, Place place) : events_(&events), at_(place.at), next_(place) {
      event_ = events.Take(next_);
    }
    const ScriptEvents* events_ = nullptr;
    std::size_t at_ = 0;  // where this event starts
    Place next_;
    std::optional<ScriptEvent> event_;
  };

  // Appended after the last; a time before the last one's counts as that.
  void push_back(const ScriptEvent& event);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Iterator begin() const { return {*this, {}}; }
  Iterator end() const { return {*this, {stream_.size(), 0}}; }
  ScriptEvent back() const { return *Iterator(*this, last_); }  // of events not empty

 private:
  std::string stream_;
  std::size_t count_ = 0;
  Place last_;  // where the last event starts
  std::uint32_t lastTime_ = 0;
};

struct EmbeddedFile {
  FilePlace place = FilePlace::Game;
  std::string name;
  std::optional<std::string> bytes;  // nothing: only listed, never read
};

struct KeyScript {
  ScriptEvents events;              // in script order
  std::uint32_t endTime = 0;        // the time after the last command
  std::uint64_t seed = 0;           // what the clock is added to when the generator is seeded
  std::vector<EmbeddedFile> files;  // a replay's files
  bool ended = false;               // the "end" line was there
  Verdict verdict;                  // well when the script was taken, else a one-line reason
};

// Reading a script, line by line, through tables of commands.
struct ScriptLine {
  std::string_view command;
  std::string_view rest;  // everything after the command and the one blank after it
  std::string_view arg;   // rest without the blanks around it and a trailing comment
};

struct ScriptReading {
  KeyScript script;
  std::uint64_t time = 0;  // what the waits so far come to
  std::uint32_t shots = 0; // the shot lines so far
  // A replay's embedded file while its data lines are read, with what its
  // bytes must come to.
  struct OpenFile {
    EmbeddedFile file;
    std::uint64_t size = 0, check = 0;
    bool lastSeen = false;
  };
  std::optional<OpenFile> open;
};

// What a command does: well when its line is taken, otherwise failed with the
// reason it is refused (one line; bytes of the script in it escaped, see Quoted).
using ScriptHandler = Verdict (*)(ScriptReading&, const ScriptLine&);
struct ScriptCommand {
  std::string_view name;
  ScriptHandler handle;
  bool carriesOn = false;  // a line of the command before it (a replay's data lines)
};
using CommandTable = std::span<const ScriptCommand>;

struct ScriptGrammar {
  std::vector<CommandTable> tables;  // the first that names a command handles it
  // Before every command that does not carry on the one before it, and at the
  // script's end: well, or failed with the reason the script is refused.
  Verdict (*settle)(ScriptReading&) = nullptr;
};

// The commands of a key script: wait, key, text, byte and shot.
CommandTable KeyScriptCommands();
// The command of that name in the table; nullptr for none.
const ScriptCommand* FindCommand(CommandTable table, std::string_view name);
// The script taken whole, or its first refused line ("script line N: why")
// and nothing else.
KeyScript ReadScript(std::string_view text, const ScriptGrammar& grammar);

// Bytes of a script as a refusal quotes them: escaped as a replay writes
// them, in double quotes, so the refusal stays one printable line; past the
// first 60 bytes only their count ("..." and N bytes more).
std::string Quoted(std::string_view bytes);
// The bytes of an escaped line; nothing when an escape is broken.
std::optional<std::string> UnescapedBytes(std::string_view line);
std::uint64_t FileCheck(std::string_view bytes);
// A number of decimal digits only, no sign.
std::optional<std::uint64_t> DecimalNumber(std::string_view s);
std::string_view TrimBlanks(std::string_view s);
// The next word of s and what follows it, without the blanks between.
std::pair<std::string_view, std::string_view> NextWord(std::string_view s);

// The bytes a key name gives (an extended key 0 and its scan code); nothing
// for an unknown name.
std::optional<std::string> KeyNameBytes(std::string_view name);
