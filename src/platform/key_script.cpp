/*
 * Turns script text into a list of timed events and gives up at the first line it cannot take.
 * ParseKeyScript walks the text line by line with a running time that only "wait" moves, so the
 * events between two waits share one time and the list is in time order. Key names go through
 * KeyNameBytes, the characters of "text" are converted to code page 437 one by one, and "byte"
 * stores its number directly. Numbers are read by Decimal, which takes the whole string or
 * nothing.
 */
#include "platform/key_script.h"

#include <array>
#include <charconv>
#include <limits>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The argument without a trailing comment (a "#" after a blank).
std::string_view WithoutComment(std::string_view arg) {
  // Starting at 1 keeps a "#" that opens the argument: "key #" types it, but with two blanks after
  // "key" the same "#" follows a blank, so the argument comes out empty.
  for (std::size_t i = 1; i < arg.size(); ++i)
    if (arg[i] == '#' && IsBlank(arg[i - 1])) return TrimBlanks(arg.substr(0, i));
  return TrimBlanks(arg);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// from_chars takes a minus sign for signed types, so signs are refused before it runs. The end
// check then refuses leftovers such as "12x", and a number too large for T comes back as an error.
template <typename T>
std::optional<T> Decimal(std::string_view s) {
  T value{};
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string Extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

// Single characters are tried first and keep their case, so "f" is a letter while "F1" is a key;
// the longer names ignore case. An empty name matches nothing.
std::optional<std::string> KeyNameBytes(std::string_view name) {
  struct Named {
    std::string_view name;
    std::string bytes;
  };
  static const std::array<Named, 15> named{{
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"Space", " "},
      {"Backspace", "\b"},
      {"Tab", "\t"},
      {"Up", Extended(Key::Up)},
      {"Down", Extended(Key::Down)},
      {"Left", Extended(Key::Left)},
      {"Right", Extended(Key::Right)},
      {"Home", Extended(Key::Home)},
      {"End", Extended(Key::End)},
      {"PgUp", Extended(Key::PgUp)},
      {"PgDn", Extended(Key::PgDn)},
      {"Ins", Extended(Key::Ins)},
      {"Del", Extended(Key::Del)},
  }};
  // One character stands for itself, as its code page 437 byte.
  if (const auto chars = DecodeUtf8(name); chars && chars->size() == 1) {
    const auto byte = UnicodeToCp437((*chars)[0]);
    if (!byte) return std::nullopt;
    return std::string(1, static_cast<char>(*byte));
  }
  for (const auto& n : named)
    if (SameWord(n.name, name)) return n.bytes;
  if (name.size() >= 2 && LowerAscii(name[0]) == 'f') {
    const auto f = Decimal<int>(name.substr(1));
    // "F10" gives Key::F1 + 9. The test on name[1] refuses "F01", which Decimal would read as 1.
    if (f && *f >= 1 && *f <= 10 && name[1] != '0') return Extended(static_cast<std::uint8_t>(Key::F1 - 1 + *f));
  }
  if (name.size() == 6 && SameWord(name.substr(0, 5), "Ctrl-")) {
    const char letter = LowerAscii(name[5]);
    // Ctrl-A gives 1 and Ctrl-Z gives 26.
    if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 'a' + 1));
  }
  return std::nullopt;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  std::uint64_t time = 0;
  int lineNumber = 0;
  // Drops what was gathered so far, so a failed script carries its error and no events from the
  // lines before it.
  const auto fail = [&](const std::string& why) {
    script.events.clear();
    script.endTime = 0;
    script.error = "script line " + std::to_string(lineNumber) + ": " + why;
    return script;
  };
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::size_t split = 0;
    while (split < trimmed.size() && !IsBlank(trimmed[split])) ++split;
    const std::string_view command = trimmed.substr(0, split);
    // The text of "text" starts after one blank and runs to the line's end.
    std::string_view rest = line.substr(line.find(command) + command.size());
    if (!rest.empty()) rest.remove_prefix(1);
    const std::string_view arg = WithoutComment(rest);

    // The cast loses nothing, since a "wait" that takes the 64-bit sum past 32 bits fails at once.
    const auto at = static_cast<std::uint32_t>(time);
    if (command == "wait") {
      const auto ms = Decimal<std::uint32_t>(arg);
      if (!ms) return fail("wait needs a number of milliseconds, not \"" + std::string(arg) + "\"");
      time += *ms;
      if (time > std::numeric_limits<std::uint32_t>::max()) return fail("the script runs too long");
    } else if (command == "key") {
      if (arg.empty()) return fail("key needs a key name");
      const auto bytes = KeyNameBytes(arg);
      if (!bytes) return fail("unknown key \"" + std::string(arg) + "\"");
      script.events.push_back({at, ScriptEvent::Kind::Keys, *bytes, {}});
    } else if (command == "text") {
      // Decodes rest instead of arg, so a "#" and any further leading or trailing blanks are typed
      // too.
      const auto chars = DecodeUtf8(rest);
      if (!chars) return fail("text is not UTF-8");
      std::string bytes;
      for (const char32_t c : *chars) {
        const auto byte = UnicodeToCp437(c);
        if (!byte) return fail("text holds a character with no code page 437 byte: " + EncodeUtf8(c));
        bytes += static_cast<char>(*byte);
      }
      // The whole text becomes one event at one time; an empty text adds none.
      if (!bytes.empty()) script.events.push_back({at, ScriptEvent::Kind::Keys, bytes, {}});
    } else if (command == "byte") {
      const auto n = Decimal<unsigned>(arg);
      if (!n || *n > 255) return fail("byte needs a number from 0 to 255, not \"" + std::string(arg) + "\"");
      script.events.push_back({at, ScriptEvent::Kind::Keys, std::string(1, static_cast<char>(*n)), {}});
    } else if (command == "shot") {
      if (arg.empty()) return fail("shot needs a file name");
      script.events.push_back({at, ScriptEvent::Kind::Shot, {}, std::string(arg)});
    } else {
      return fail("unknown command \"" + std::string(command) + "\"");
    }
  }
  script.endTime = static_cast<std::uint32_t>(time);
  return script;
}
