// Text files of the game: read into memory (a megabyte at most) from the
// machine's game files, written to them whole on Close.
#include "platform/machine/text_file.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/ascii.h"
#include "platform/machine/machine.h"

namespace {

constexpr char EndOfData = 26;  // Ctrl-Z ends a text file like its end
constexpr char CR = 13, LF = 10;

GameFiles& Files() { return *TheMachine().files; }
GameFileStore& Store() { return Files().Store(); }

}  // namespace

namespace {
OwnFileTest ownFileTest = nullptr;  // the program's, for as long as it runs
}  // namespace

void SetOwnFileNames(OwnFileTest test) { ownFileTest = test; }

bool IsOwnFileName(std::string_view name) { return ownFileTest != nullptr && ownFileTest(name); }

namespace {

// A file of the game by the name it has where it is kept.
struct Located {
  FilePlace place;
  std::string name;
};

// The file whose name equals name without regard to case; the exact
// spelling first, otherwise the first match in name order so the choice is
// always the same.
std::optional<Located> FindIn(FilePlace place, std::string_view name) {
  GameFileStore& store = Store();
  if (store.Kind(place, std::string(name)) == FileKind::File) return Located{place, std::string(name)};
  for (const std::string& file : store.Names(place))
    if (SameIgnoringCase(file, name)) return Located{place, file};
  return std::nullopt;
}

// A read of a game file, a file there that cannot be read held from writing.
FileRead ReadAndHold(const Located& file) {
  FileRead read = Store().Read(file.place, file.name);
  if (read.result == FileRead::Result::Unreadable && file.place == FilePlace::Game) Files().Hold(file.name, read.verdict.Why());
  return read;
}

std::optional<Located> Locate(std::string_view name, LookIn where = LookIn::GameDirectory) {
  if (!PlainFileName(name)) return std::nullopt;
  if (auto found = FindIn(FilePlace::Game, name)) return found;
  // The player's own files come first; the bundled levels fill the gaps.
  if (where == LookIn::AlsoBundledLevels) return FindIn(FilePlace::Levels, name);
  return std::nullopt;
}

// Where a file being written goes: an existing one under any case, or a new
// one under the name given.
std::optional<std::string> WriteTarget(std::string_view name) {
  if (!PlainFileName(name)) return std::nullopt;
  if (auto found = FindIn(FilePlace::Game, name)) {
    if (Files().Held(found->name)) return std::nullopt;
    return found->name;
  }
  const std::string given(name);
  // A directory or the like under the name, or nowhere to make the file.
  if (Store().Kind(FilePlace::Game, given) != FileKind::None) return std::nullopt;
  return given;
}

// The value of one run of a number, or nothing when it is not a number.
std::optional<std::int32_t> ParseNumber(std::string_view run) {
  bool negative = false;
  if (!run.empty() && (run.front() == '+' || run.front() == '-')) {
    negative = run.front() == '-';
    run.remove_prefix(1);
  }
  const bool hex = !run.empty() && run.front() == '$';
  if (hex) run.remove_prefix(1);
  if (run.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : run) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Up to 32 bits taken as a two's-complement pattern: $FFFFFFFF is -1.
    auto pattern = static_cast<std::uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }
  if (value > (negative ? 2147483648ull : 2147483647ull)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

}  // namespace

bool PlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void SetGameDirectory(const std::filesystem::path& dir, OtherGames others) { Files().SetGameDirectory(dir, others); }
const std::filesystem::path& GameDirectory() { return Files().Disk().GameDirectory(); }
void SetBundledLevelDirectory(const std::filesystem::path& dir) { Files().Disk().SetLevelDirectory(dir); }
void RemoveLeftoverTemporaryFiles() { Files().Disk().RemoveLeftoverTemporaries(); }
void WriteKeptFiles() { Files().Disk().WriteKept(); }

void KeepGameFilesInMemory(std::optional<MemoryGameFiles> files) {
  Files().KeepElsewhere(files ? std::make_unique<MemoryFiles>(std::move(*files)) : nullptr);
}

const MemoryGameFiles* GameFilesInMemory() {
  const auto* memory = dynamic_cast<const MemoryFiles*>(Files().Elsewhere());
  return memory ? &memory->Contents() : nullptr;
}

TextFile::~TextFile() { (void)Close(); }

bool TextFile::OpenRead(std::string_view name, LookIn where) {
  (void)Close();
  const auto found = Locate(name, where);
  FileRead read = found ? ReadAndHold(*found) : FileRead{};
  if (!read.Ok()) {
    failed_ = true;
    return false;
  }
  OpenBytes(std::move(read.bytes));
  return true;
}

void TextFile::OpenBytes(std::string bytes) {
  (void)Close();
  // Nothing after a Ctrl-Z is data.
  if (const auto eof = bytes.find(EndOfData); eof != std::string::npos) bytes.resize(eof);
  data_ = std::move(bytes);
  mode_ = Mode::Reading;
}

bool TextFile::StartWriting(std::string_view name, bool keepContents) {
  (void)Close();
  const auto target = WriteTarget(name);
  std::optional<std::string> old = std::string();
  if (target && keepContents && Store().Kind(FilePlace::Game, *target) == FileKind::File) {
    // A file too long to be read whole is left as it is rather than cut.
    FileRead read = ReadAndHold({FilePlace::Game, *target});
    old = read.Ok() && read.whole ? std::optional(std::move(read.bytes)) : std::nullopt;
  }
  if (!target || !old) {
    failed_ = true;
    return false;
  }
  target_ = *target;
  data_ = std::move(*old);
  mode_ = Mode::Writing;
  return true;
}

bool TextFile::Create(std::string_view name) { return StartWriting(name, false); }
bool TextFile::Append(std::string_view name) { return StartWriting(name, true); }

Verdict TextFile::Close() {
  // On a failure the old file stays as it was.
  Verdict written = mode_ == Mode::Writing ? Store().Write(target_, data_) : Verdict();
  mode_ = Mode::Closed;
  failed_ = false;
  data_.clear();
  pos_ = 0;
  target_.clear();
  return written;
}

void TextFile::SkipLineEnd() {
  // CR LF, LF alone or CR alone is one line end.
  if (pos_ < data_.size() && data_[pos_] == CR) ++pos_;
  if (pos_ < data_.size() && data_[pos_] == LF) ++pos_;
}

std::optional<std::optional<std::int32_t>> TextFile::NextRun() {
  if (mode_ != Mode::Reading || failed_) return std::nullopt;
  while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) <= 32) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) > 32) ++pos_;
  if (start == pos_) return std::nullopt;  // the end of the data
  const auto value = ParseNumber(std::string_view(data_).substr(start, pos_ - start));
  SkipLine();
  return value;
}

std::int32_t TextFile::ReadNumber() {
  const auto run = NextRun();
  if (!run) return 0;
  if (!*run) {
    failed_ = true;
    return 0;
  }
  return **run;
}

std::optional<std::int32_t> TextFile::ReadNumberOrNothing() {
  const auto run = NextRun();
  return run ? *run : std::nullopt;
}

std::uint8_t TextFile::ReadByte() {
  if (mode_ != Mode::Reading || failed_ || pos_ >= data_.size()) return EndOfData;
  return static_cast<std::uint8_t>(data_[pos_++]);
}

std::string TextFile::ReadLine() {
  if (mode_ != Mode::Reading || failed_) return {};
  const std::size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != CR && data_[pos_] != LF) ++pos_;
  std::string line = data_.substr(start, pos_ - start);
  SkipLineEnd();
  return line;
}

void TextFile::SkipLine() {
  if (mode_ != Mode::Reading) return;
  while (pos_ < data_.size() && data_[pos_] != CR && data_[pos_] != LF) ++pos_;
  SkipLineEnd();
}

bool TextFile::AtEnd() const { return mode_ != Mode::Reading || failed_ || pos_ >= data_.size(); }
bool TextFile::Failed() const { return failed_; }

void TextFile::Write(std::string_view bytes) {
  if (mode_ == Mode::Writing) data_ += bytes;
}

void TextFile::WriteNumber(std::int32_t value) { Write(std::to_string(value)); }
void TextFile::WriteLineEnd() { Write("\r\n"); }

bool CanOpenForReading(std::string_view name, LookIn where) {
  // Read whole, so a recording holds every file whose presence the game
  // relied on.
  const auto found = Locate(name, where);
  return found && ReadAndHold(*found).Ok();
}

bool CannotBeRead(std::string_view name) {
  const auto found = Locate(name);
  if (!found || found->place != FilePlace::Game) return false;
  return Files().Held(found->name) || ReadAndHold(*found).result == FileRead::Result::Unreadable;
}

SharedFileUpdate::SharedFileUpdate() : lock_(Store().Lock()) {}

std::optional<std::string> ReadGameFile(std::string_view name, LookIn where) {
  const auto found = Locate(name, where);
  FileRead read = found ? ReadAndHold(*found) : FileRead{};
  if (!read.Ok()) return std::nullopt;
  return std::move(read.bytes);
}

std::vector<std::string> GameFileNames() { return Store().Names(FilePlace::Game); }
std::vector<std::string> BundledLevelFileNames() { return Store().Names(FilePlace::Levels); }
