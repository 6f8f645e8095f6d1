#include "platform/replay/key_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "platform/machine/ascii.h"
#include "platform/machine/cp437.h"
#include "platform/machine/keyboard.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The argument without a trailing comment (a "#" after a blank).
std::string_view WithoutComment(std::string_view arg) {
  // The search starts at 1 because a "#" in first place is the argument itself: "key #" presses
  // that key. In "a#b" no blank stands before it, so it stays too.
  for (std::size_t i = 1; i < arg.size(); ++i)
    if (arg[i] == '#' && IsBlank(arg[i - 1])) return TrimBlanks(arg.substr(0, i));
  return TrimBlanks(arg);
}

bool SameWord(std::string_view a, std::string_view b) { return SameIgnoringCase(a, b); }

template <typename T>
std::optional<T> Decimal(std::string_view s) {
  // The whole of s must be digits that fit T: "12a" leaves a rest and a number too large sets ec,
  // and both give nothing. The sign test is needed for signed types, where from_chars would take
  // "-5". Leading zeros pass, so "007" is 7.
  T value{};
  if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string Extended(std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

constexpr std::string_view HexDigits = "0123456789abcdef";

int HexValue(char c) {
  const auto at = HexDigits.find(LowerAscii(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The bytes of an escaped line; nothing when an escape is broken.
std::optional<std::string> UnescapedBytes(std::string_view s) {
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      bytes += s[i];
      continue;
    }
    if (i + 1 >= s.size()) return std::nullopt;
    const char e = s[++i];
    if (e == '\\') {
      bytes += '\\';
    } else if (e == 'r') {
      bytes += '\r';
    } else if (e == 'x' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      // Exactly two digits are taken, in either case: "\x1b" gives 1 * 16 + 11 = 27. The loop's
      // own step then moves past the second digit.
      bytes += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string_view PlaceWord(FilePlace place) { return place == FilePlace::Game ? "game" : "levels"; }

std::optional<FilePlace> PlaceOfWord(std::string_view word) {
  if (word == "game") return FilePlace::Game;
  if (word == "levels") return FilePlace::Levels;
  return std::nullopt;
}

// A plain file name: nothing that could reach outside the game directory.
bool PlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The next word of s and what follows it, without the blanks between.
std::pair<std::string_view, std::string_view> NextWord(std::string_view s) {
  s = TrimBlanks(s);
  std::size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  std::string_view rest = s.substr(end);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  return {s.substr(0, end), rest};
}

std::string Hex64(std::uint64_t value) {
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = HexDigits[value & 15];
  return hex;
}

}  // namespace

std::uint64_t FileCheck(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char b : bytes) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // flip the upper 56 bits of the hash as well.
    hash ^= static_cast<unsigned char>(b);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string EscapedBytes(std::string_view bytes) {
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool last = i + 1 == bytes.size();
    if (b == '\\') {
      line += "\\\\";
    } else if (b == '\r') {
      line += "\\r";
    } else if (b > ' ' && b < 0x7F) {
      line += static_cast<char>(b);
    } else if (b == ' ' && !last) {
      line += ' ';  // a blank at the end would not survive an editor
    } else {
      line += "\\x";
      line += HexDigits[b >> 4];
      line += HexDigits[b & 15];
    }
  }
  return line;
}

std::string ListedFileLine(FilePlace place, std::string_view name) {
  return "listed " + std::string(PlaceWord(place)) + " " + EscapedBytes(name) + "\n";
}

std::string EmbeddedFileLines(FilePlace place, std::string_view name, std::string_view bytes) {
  std::string text = "file " + std::string(PlaceWord(place)) + " " + std::to_string(bytes.size()) + " " +
                     Hex64(FileCheck(bytes)) + " " + EscapedBytes(name) + "\n";
  while (!bytes.empty()) {
    const auto eol = bytes.find('\n');
    if (eol == std::string_view::npos) {
      text += "last " + EscapedBytes(bytes) + "\n";
      break;
    }
    text += "data " + EscapedBytes(bytes.substr(0, eol)) + "\n";
    bytes.remove_prefix(eol + 1);
  }
  return text;
}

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
    // Single characters are settled before the names, so "f" is the letter and only a longer "F1"
    // can be a function key. One without a code page byte is refused here.
    const auto byte = UnicodeToCp437((*chars)[0]);
    if (!byte) return std::nullopt;
    return std::string(1, static_cast<char>(*byte));
  }
  for (const auto& n : named)
    if (SameWord(n.name, name)) return n.bytes;
  if (name.size() >= 2 && LowerAscii(name[0]) == 'f') {
    const auto f = Decimal<int>(name.substr(1));
    // The test for '0' refuses "F01", which Decimal would read as 1. The scan codes are counted on
    // from F1, so F10 is Key::F1 + 9.
    if (f && *f >= 1 && *f <= 10 && name[1] != '0') return Extended(static_cast<std::uint8_t>(Key::F1 - 1 + *f));
  }
  if (name.size() == 6 && SameWord(name.substr(0, 5), "Ctrl-")) {
    const char letter = LowerAscii(name[5]);
    // Letters count from 1, so Ctrl-A is 1, Ctrl-C is 3 and Ctrl-Z is 26.
    if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 'a' + 1));
  }
  return std::nullopt;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  std::uint64_t time = 0;
  int lineNumber = 0;
  const auto fail = [&](const std::string& why) {
    script.events.clear();
    script.files.clear();
    script.endTime = 0;
    script.error = "script line " + std::to_string(lineNumber) + ": " + why;
    return script;
  };
  // The embedded file being read, with what its bytes must come to.
  struct OpenFile {
    EmbeddedFile file;
    std::uint64_t size = 0, check = 0;
    bool lastSeen = false;
  };
  std::optional<OpenFile> open;
  const auto closeFile = [&]() -> std::string {
    if (!open) return "";
    const std::string& bytes = *open->file.bytes;
    std::string why;
    if (bytes.size() != open->size)
      why = "the embedded file " + EscapedBytes(open->file.name) + " is cut short or garbled: " + std::to_string(bytes.size()) +
            " bytes, not " + std::to_string(open->size);
    else if (FileCheck(bytes) != open->check)
      why = "the embedded file " + EscapedBytes(open->file.name) + " is garbled: its bytes do not match their check";
    else
      script.files.push_back(std::move(open->file));
    open.reset();
    return why;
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

    if (command == "data" || command == "last") {
      if (!open || open->lastSeen) return fail(command == "data" ? "a data line outside an embedded file" : "a last line outside an embedded file");
      const auto bytes = UnescapedBytes(rest);
      if (!bytes) return fail("the embedded file " + EscapedBytes(open->file.name) + " is garbled: a broken escape");
      *open->file.bytes += *bytes;
      if (command == "data") *open->file.bytes += '\n';
      open->lastSeen = command == "last";
      continue;
    }
    if (const std::string why = closeFile(); !why.empty()) return fail(why);
    if (script.ended) return fail("\"" + std::string(command) + "\" after the end line");

    const auto at = static_cast<std::uint32_t>(time);
    if (command == "end") {
      if (!arg.empty()) return fail("end takes nothing after it");
      script.ended = true;
    } else if (command == "seed") {
      const auto n = Decimal<std::uint64_t>(arg);
      if (!n) return fail("seed needs a number, not \"" + std::string(arg) + "\"");
      script.seed = *n;
    } else if (command == "listed" || command == "file") {
      auto [word, fields] = NextWord(rest);
      const auto place = PlaceOfWord(word);
      if (!place) return fail(std::string(command) + " needs game or levels, not \"" + std::string(word) + "\"");
      OpenFile file;
      file.file.place = *place;
      if (command == "file") {
        const auto [sizeWord, afterSize] = NextWord(fields);
        const auto [checkWord, afterCheck] = NextWord(afterSize);
        const auto size = Decimal<std::uint64_t>(sizeWord);
        std::uint64_t check = 0;
        bool checkOk = checkWord.size() == 16;
        for (const char c : checkWord) {
          checkOk = checkOk && HexValue(c) >= 0;
          check = check * 16 + static_cast<std::uint64_t>(std::max(HexValue(c), 0));
        }
        if (!size || !checkOk) return fail("file needs a size, a check of 16 hexadecimal digits and a name");
        file.size = *size;
        file.check = check;
        fields = afterCheck;
      }
      const auto name = UnescapedBytes(TrimBlanks(fields));
      if (!name || !PlainFileName(*name)) return fail(std::string(command) + " needs a plain file name, not \"" + std::string(fields) + "\"");
      file.file.name = *name;
      if (command == "listed") {
        script.files.push_back(std::move(file.file));
      } else {
        file.file.bytes = std::string();
        open = std::move(file);
      }
    } else if (command == "wait") {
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
      const auto chars = DecodeUtf8(rest);
      if (!chars) return fail("text is not UTF-8");
      std::string bytes;
      for (const char32_t c : *chars) {
        const auto byte = UnicodeToCp437(c);
        if (!byte) return fail("text holds a character with no code page 437 byte: " + EncodeUtf8(c));
        bytes += static_cast<char>(*byte);
      }
      if (!bytes.empty()) script.events.push_back({at, ScriptEvent::Kind::Keys, bytes, {}});
    } else if (command == "byte") {
      const auto n = Decimal<unsigned>(arg);
      if (!n || *n > 255) return fail("byte needs a number from 0 to 255, not \"" + std::string(arg) + "\"");
      script.events.push_back({at, ScriptEvent::Kind::Keys, std::string(1, static_cast<char>(*n)), {}});
    } else if (command == "shot") {
      if (arg.empty()) return fail("shot needs a file name");
      // A control byte (a stray CR, say) in a file name cannot be written
      // back into a script line as it stands, nor would it make a file name
      // anyone means.
      if (std::any_of(arg.begin(), arg.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        return fail("a shot's file name holds a control character");
      script.events.push_back({at, ScriptEvent::Kind::Shot, {}, std::string(arg)});
    } else {
      return fail("unknown command \"" + std::string(command) + "\"");
    }
  }
  if (const std::string why = closeFile(); !why.empty()) return fail(why);
  script.endTime = static_cast<std::uint32_t>(time);
  return script;
}
