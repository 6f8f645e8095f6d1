#include "platform/replay/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/machine/ascii.h"
#include "platform/machine/text_file.h"

namespace {

std::string_view PlaceWord(FilePlace place) { return place == FilePlace::Game ? "game" : "levels"; }

// The inverse of PlaceWord; the match is exact, so "Game" gives nothing.
std::optional<FilePlace> PlaceOfWord(std::string_view word) {
  if (word == "game") return FilePlace::Game;
  if (word == "levels") return FilePlace::Levels;
  return std::nullopt;
}

std::string Hex64(std::uint64_t value) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string hex(16, '0');
  // Fills from the right, four bits a step, so leading zeros stay: 0x2F becomes fourteen zeros and
  // "2f".
  for (int i = 15; i >= 0; --i, value >>= 4) hex[static_cast<std::size_t>(i)] = digits[value & 15];
  return hex;
}

std::optional<std::uint64_t> Hex64Value(std::string_view word) {
  std::uint64_t value = 0;
  // Just the full width that Hex64 writes is taken; from_chars alone would accept fewer digits.
  if (word.size() != 16) return std::nullopt;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  // from_chars stops without an error at the first character that is no digit, so the end must be
  // compared too.
  if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::string FileName(const ScriptReading::OpenFile& open) { return "the embedded file " + Quoted(open.file.name); }

Verdict Seed(ScriptReading& r, const ScriptLine& line) {
  const auto n = DecimalNumber(line.arg);
  if (!n) return Verdict::Failed("seed needs a number, not " + Quoted(line.arg));
  r.script.seed = *n;
  return {};
}

Verdict End(ScriptReading& r, const ScriptLine& line) {
  if (!line.arg.empty()) return Verdict::Failed("end takes nothing after it");
  r.script.ended = true;
  return {};
}

// "listed PLACE NAME" and "file PLACE SIZE CHECK NAME" begin alike.
std::optional<FilePlace> Place(std::string_view command, std::string_view word, std::string& why) {
  const auto place = PlaceOfWord(word);
  if (!place) why = std::string(command) + " needs game or levels, not " + Quoted(word);
  return place;
}

// The name is judged after unescaping, so an escaped slash or NUL counts as the byte it stands
// for. On failure why holds the reason, quoting the field as it was written.
std::optional<std::string> Name(std::string_view command, std::string_view field, std::string& why) {
  auto name = UnescapedBytes(field);
  if (!name || !PlainFileName(*name)) {
    why = std::string(command) + " needs a plain file name, not " + Quoted(field);
    return std::nullopt;
  }
  return name;
}

Verdict Listed(ScriptReading& r, const ScriptLine& line) {
  const auto [word, field] = NextWord(line.rest);
  std::string why;
  const auto place = Place(line.command, word, why);
  if (!place) return Verdict::Failed(why);
  auto name = Name(line.command, TrimBlanks(field), why);
  if (!name) return Verdict::Failed(why);
  r.script.files.push_back({*place, std::move(*name), std::nullopt});
  return {};
}

Verdict File(ScriptReading& r, const ScriptLine& line) {
  const auto [word, fields] = NextWord(line.rest);
  std::string why;
  const auto place = Place(line.command, word, why);
  if (!place) return Verdict::Failed(why);
  const auto [sizeWord, afterSize] = NextWord(fields);
  const auto [checkWord, afterCheck] = NextWord(afterSize);
  const auto size = DecimalNumber(sizeWord);
  const auto check = Hex64Value(checkWord);
  if (!size || !check) return Verdict::Failed("file needs a size, a check of 16 hexadecimal digits and a name");
  auto name = Name(line.command, TrimBlanks(afterCheck), why);
  if (!name) return Verdict::Failed(why);
  ScriptReading::OpenFile open{{*place, std::move(*name), std::string()}, *size, *check};
  // The game reads no more of a file than its first megabyte, so a recording
  // never holds a larger one.
  if (*size > GameFileCap)
    return Verdict::Failed(FileName(open) + " is larger than a game file can be (" + std::to_string(GameFileCap) + " bytes)");
  r.open = std::move(open);
  return {};
}

// "data" and "last": a line of the embedded file being read.
Verdict Data(ScriptReading& r, const ScriptLine& line) {
  if (!r.open || r.open->lastSeen) return Verdict::Failed("a " + std::string(line.command) + " line outside an embedded file");
  ScriptReading::OpenFile& open = *r.open;
  const auto bytes = UnescapedBytes(line.rest);
  if (!bytes) return Verdict::Failed(FileName(open) + " is garbled: a broken escape");
  std::string& held = *open.file.bytes;
  held += *bytes;
  if (line.command == "data") held += '\n';
  open.lastSeen = line.command == "last";
  // More bytes than the file line said: refused now, before they pile up.
  if (held.size() > open.size)
    return Verdict::Failed(FileName(open) + " is garbled: more than its " + std::to_string(open.size) + " bytes");
  return {};
}

constexpr std::array<ScriptCommand, 6> Commands{{
    {"seed", Seed},
    {"listed", Listed},
    {"file", File},
    {"data", Data, true},
    {"last", Data, true},
    {"end", End},
}};

// In a replay a shot is a plain file name of a PNG picture, written where the
// program was started: the replay says nothing about where, and a thousand
// shots are more than anyone watches.
Verdict ReplayShot(ScriptReading& r, const ScriptLine& line) {
  if (!ReplayShotName(line.arg))
    return Verdict::Failed("a shot's file name must be a plain file name of printable characters ending in .png, not " +
           Quoted(line.arg));
  if (++r.shots > MostReplayShots) return Verdict::Failed("more than " + std::to_string(MostReplayShots) + " shots");
  r.script.events.push_back({static_cast<std::uint32_t>(r.time), ScriptEvent::Kind::Shot, {}, std::string(line.arg)});
  return {};
}

// A longer wait is no game anyone played; with shots every few milliseconds
// it would only fill the disk.
Verdict ReplayWait(ScriptReading& r, const ScriptLine& line) {
  if (const auto ms = DecimalNumber(line.arg); ms && *ms > LongestWait)
    return Verdict::Failed("wait " + std::to_string(*ms) + " is longer than a day (" + std::to_string(LongestWait) + " ms)");
  return FindCommand(KeyScriptCommands(), "wait")->handle(r, line);
}

// What a replay reads otherwise than a key script.
constexpr std::array<ScriptCommand, 2> ReplayOwnKeyCommands{{{"shot", ReplayShot}, {"wait", ReplayWait}}};

}  // namespace

CommandTable ReplayCommands() { return Commands; }

Verdict CloseEmbeddedFile(ScriptReading& r) {
  if (!r.open) return {};
  ScriptReading::OpenFile open = std::move(*r.open);
  r.open.reset();
  const std::string& bytes = *open.file.bytes;
  if (bytes.size() != open.size)
    return Verdict::Failed(FileName(open) + " is cut short or garbled: " + std::to_string(bytes.size()) + " bytes, not " +
           std::to_string(open.size));
  if (FileCheck(bytes) != open.check) return Verdict::Failed(FileName(open) + " is garbled: its bytes do not match their check");
  r.script.files.push_back(std::move(open.file));
  return {};
}

bool ReplayShotName(std::string_view name) {
  constexpr std::string_view png = ".png";
  if (name.size() <= png.size() || !SameIgnoringCase(name.substr(name.size() - png.size()), png)) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 0x7F && c != '/'; });
}

// A missing end line is no error here, and a parsing error stays in the script's own error field.
KeyScript ParseKeyScript(std::string_view text) {
  return ReadScript(text, {{KeyScriptCommands(), ReplayCommands()}, CloseEmbeddedFile});
}

ReplayRead ParseReplay(std::string_view text) {
  ReplayRead read{ReadScript(text, {{ReplayOwnKeyCommands, Commands, KeyScriptCommands()}, CloseEmbeddedFile}), {}};
  if (!read.script.verdict.Ok()) read.verdict = Verdict::Failed("damaged: " + read.script.verdict.Why());
  else if (!read.script.ended) read.verdict = Verdict::Failed("cut short: its end line is missing");
  return read;
}

ScriptFile ReadScriptFile(const std::filesystem::path& file, std::size_t cap) {
  const auto refused = [&](const std::string& why) { return ScriptFile{{}, Verdict::Failed(why)}; };
  const std::string name = EscapedBytes(file.string());  // a file's name may hold any byte
  // Opened without waiting, so a FIFO is refused at once instead of blocking.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused("cannot read " + name + ": " + std::generic_category().message(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refused(name + " is not a regular file");
  const auto tooLarge = [&] { return refused(name + " is larger than " + std::to_string(cap >> 20) + " MiB"); };
  // Its size is known before a byte is read: a huge or sparse file costs nothing.
  if (static_cast<std::uintmax_t>(info.st_size) > cap) return tooLarge();
  // Reserved at its size: read once, not doubled as it grows.
  WholeRead read = ReadUpTo(fd, cap, static_cast<std::size_t>(info.st_size));
  if (!read.verdict.Ok()) return refused("cannot read " + name + ": " + read.verdict.Why());
  if (!read.whole) return tooLarge();  // it grew while being read
  return ScriptFile{std::move(read.bytes), {}};
}

std::string ListedFileLine(FilePlace place, std::string_view name) {
  return "listed " + std::string(PlaceWord(place)) + " " + EscapedBytes(name) + "\n";
}

// The contents are cut at each newline: "a\nb" gives "data a" and "last b", while "a\n" gives
// "data a" alone. Empty contents give just the file line.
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
    // The newline is dropped as well, since a data line implies it.
    bytes.remove_prefix(eol + 1);
  }
  return text;
}

void UseReplayFiles(KeyScript& replay) {
  MemoryGameFiles files;
  for (EmbeddedFile& f : replay.files)
    (f.place == FilePlace::Game ? files.game : files.levels)[f.name] = std::move(f.bytes);
  replay.files.clear();
  KeepGameFilesInMemory(std::move(files));
}
