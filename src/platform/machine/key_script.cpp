#include "platform/machine/key_script.h"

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

// The argument without a trailing comment (a "#" after a blank).
std::string_view WithoutComment(std::string_view arg) {
  for (std::size_t i = 1; i < arg.size(); ++i)
    if (arg[i] == '#' && IsBlank(arg[i - 1])) return TrimBlanks(arg.substr(0, i));
  return TrimBlanks(arg);
}

bool SameWord(std::string_view a, std::string_view b) { return SameIgnoringCase(a, b); }

template <typename T>
std::optional<T> Decimal(std::string_view s) {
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

}  // namespace

// An event in the stream: a number (7 bits a byte, the low bits first) of
// its length times 8, plus 4 when the time moves and its kind (0 keys, 1 a
// shot, 2 the Pause key); the number of milliseconds the time moves by,
// when it does; its bytes.
namespace {

void PutNumber(std::string& stream, std::uint64_t n) {
  while (n >= 0x80) {
    stream += static_cast<char>(0x80 | (n & 0x7F));
    n >>= 7;
  }
  stream += static_cast<char>(n);
}

std::uint64_t TakeNumber(std::string_view stream, std::size_t& at) {
  std::uint64_t n = 0;
  for (int shift = 0; at < stream.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(stream[at++]);
    n |= std::uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) break;
  }
  return n;
}

}  // namespace

void ScriptEvents::push_back(const ScriptEvent& event) {
  const bool shot = event.kind == ScriptEvent::Kind::Shot;
  const std::string& bytes = shot ? event.file : event.bytes;
  const std::uint32_t time = std::max(event.time, lastTime_);
  const bool moves = time != lastTime_;
  last_ = {stream_.size(), lastTime_};
  PutNumber(stream_, std::uint64_t{bytes.size()} * 8 + (moves ? 4 : 0) + static_cast<std::uint64_t>(event.kind));
  if (moves) PutNumber(stream_, time - lastTime_);
  stream_ += bytes;
  lastTime_ = time;
  ++count_;
}

std::optional<ScriptEvent> ScriptEvents::Take(Place& place) const {
  if (place.at >= stream_.size()) return std::nullopt;
  const std::uint64_t head = TakeNumber(stream_, place.at);
  if ((head & 4) != 0) place.time += static_cast<std::uint32_t>(TakeNumber(stream_, place.at));
  const std::size_t length = std::min<std::uint64_t>(head >> 3, stream_.size() - place.at);
  ScriptEvent event;
  event.time = place.time;
  event.kind = static_cast<ScriptEvent::Kind>(head & 3);
  (event.kind == ScriptEvent::Kind::Shot ? event.file : event.bytes).assign(stream_, place.at, length);
  place.at += length;
  return event;
}

std::uint64_t FileCheck(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char b : bytes) {
    hash ^= static_cast<unsigned char>(b);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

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
      bytes += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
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
    const auto byte = UnicodeToCp437((*chars)[0]);
    if (!byte) return std::nullopt;
    return std::string(1, static_cast<char>(*byte));
  }
  for (const auto& n : named)
    if (SameWord(n.name, name)) return n.bytes;
  if (name.size() >= 2 && LowerAscii(name[0]) == 'f') {
    const auto f = Decimal<int>(name.substr(1));
    if (f && *f >= 1 && *f <= 10 && name[1] != '0') return Extended(static_cast<std::uint8_t>(Key::F1 - 1 + *f));
  }
  if (name.size() == 6 && SameWord(name.substr(0, 5), "Ctrl-")) {
    const char letter = LowerAscii(name[5]);
    if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 'a' + 1));
  }
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A refusal quotes no more than this of a line: a line of megabytes would
// fill the terminal and bury the reason.
constexpr std::size_t MostQuotedBytes = 60;

// Built by appending, which keeps the build clean of -Wrestrict.
std::string Quoted(std::string_view bytes) {
  std::string text(1, '"');
  if (bytes.size() <= MostQuotedBytes) return text.append(EscapedBytes(bytes)).append(1, '"');
  text.append(EscapedBytes(bytes.substr(0, MostQuotedBytes))).append("\" and ");
  return text.append(std::to_string(bytes.size() - MostQuotedBytes)).append(" bytes more");
}

std::optional<std::uint64_t> DecimalNumber(std::string_view s) { return Decimal<std::uint64_t>(s); }

std::pair<std::string_view, std::string_view> NextWord(std::string_view s) {
  s = TrimBlanks(s);
  std::size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  std::string_view rest = s.substr(end);
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  return {s.substr(0, end), rest};
}

namespace {

void AddKeys(ScriptReading& r, std::string bytes) {
  r.script.events.push_back({static_cast<std::uint32_t>(r.time), ScriptEvent::Kind::Keys, std::move(bytes), {}});
}

Verdict Wait(ScriptReading& r, const ScriptLine& line) {
  const auto ms = Decimal<std::uint32_t>(line.arg);
  if (!ms) return Verdict::Failed("wait needs a number of milliseconds, not " + Quoted(line.arg));
  r.time += *ms;
  if (r.time > std::numeric_limits<std::uint32_t>::max()) return Verdict::Failed("the script runs too long");
  return {};
}

Verdict KeyCommand(ScriptReading& r, const ScriptLine& line) {
  if (line.arg.empty()) return Verdict::Failed("key needs a key name");
  // The Pause key has no bytes: it holds the game, not the game's keys.
  if (SameWord(line.arg, "Pause")) {
    r.script.events.push_back({static_cast<std::uint32_t>(r.time), ScriptEvent::Kind::Pause, {}, {}});
    return {};
  }
  auto bytes = KeyNameBytes(line.arg);
  if (!bytes) return Verdict::Failed("unknown key " + Quoted(line.arg));
  AddKeys(r, std::move(*bytes));
  return {};
}

Verdict Text(ScriptReading& r, const ScriptLine& line) {
  const auto chars = DecodeUtf8(line.rest);
  if (!chars) return Verdict::Failed("text is not UTF-8");
  std::string bytes;
  for (const char32_t c : *chars) {
    const auto byte = UnicodeToCp437(c);
    if (!byte) return Verdict::Failed("text holds a character with no code page 437 byte: " + Quoted(EncodeUtf8(c)));
    bytes += static_cast<char>(*byte);
  }
  if (!bytes.empty()) AddKeys(r, std::move(bytes));
  return {};
}

Verdict Byte(ScriptReading& r, const ScriptLine& line) {
  const auto n = Decimal<unsigned>(line.arg);
  if (!n || *n > 255) return Verdict::Failed("byte needs a number from 0 to 255, not " + Quoted(line.arg));
  AddKeys(r, std::string(1, static_cast<char>(*n)));
  return {};
}

Verdict Shot(ScriptReading& r, const ScriptLine& line) {
  if (line.arg.empty()) return Verdict::Failed("shot needs a file name");
  // A control byte (a stray CR, say) in a file name cannot be written back
  // into a script line as it stands, nor would it make a file name anyone
  // means.
  if (std::any_of(line.arg.begin(), line.arg.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
    return Verdict::Failed("a shot's file name holds a control character");
  r.script.events.push_back({static_cast<std::uint32_t>(r.time), ScriptEvent::Kind::Shot, {}, std::string(line.arg)});
  return {};
}

constexpr std::array<ScriptCommand, 5> KeyCommands{{
    {"wait", Wait},
    {"key", KeyCommand},
    {"text", Text},
    {"byte", Byte},
    {"shot", Shot},
}};

const ScriptCommand* Find(const ScriptGrammar& grammar, std::string_view name) {
  for (const CommandTable table : grammar.tables)
    if (const ScriptCommand* command = FindCommand(table, name)) return command;
  return nullptr;
}

}  // namespace

const ScriptCommand* FindCommand(CommandTable table, std::string_view name) {
  for (const ScriptCommand& command : table)
    if (command.name == name) return &command;
  return nullptr;
}

CommandTable KeyScriptCommands() { return KeyCommands; }

KeyScript ReadScript(std::string_view text, const ScriptGrammar& grammar) {
  ScriptReading reading;
  int lineNumber = 0;
  const auto fail = [&](const std::string& why) {
    KeyScript refused;
    refused.verdict = Verdict::Failed("script line " + std::to_string(lineNumber) + ": " + why);
    return refused;
  };
  const auto settle = [&]() { return grammar.settle ? grammar.settle(reading) : Verdict(); };
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    ScriptLine parts;
    parts.command = NextWord(trimmed).first;
    // The text of "text" starts after one blank and runs to the line's end.
    parts.rest = line.substr(line.find(parts.command) + parts.command.size());
    if (!parts.rest.empty()) parts.rest.remove_prefix(1);
    parts.arg = WithoutComment(parts.rest);

    const ScriptCommand* command = Find(grammar, parts.command);
    if (command == nullptr || !command->carriesOn) {
      if (const Verdict settled = settle(); !settled.Ok()) return fail(settled.Why());
      if (reading.script.ended) return fail(Quoted(parts.command) + " after the end line");
    }
    if (command == nullptr) return fail("unknown command " + Quoted(parts.command));
    if (const Verdict taken = command->handle(reading, parts); !taken.Ok()) return fail(taken.Why());
  }
  if (const Verdict settled = settle(); !settled.Ok()) return fail(settled.Why());
  reading.script.endTime = static_cast<std::uint32_t>(reading.time);
  return std::move(reading.script);
}
