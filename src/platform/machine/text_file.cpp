// Text files of the game: read into memory (a megabyte at most), written
// whole on Close through a temporary file renamed over the target.
#include "platform/machine/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/machine/ascii.h"

namespace {

namespace fs = std::filesystem;

fs::path gameDir = ".";
fs::path bundledDir;

constexpr char EndOfData = 26;  // Ctrl-Z ends a text file like its end
constexpr char CR = 13, LF = 10;

// A plain file name: nothing that could reach outside the directory.
bool SafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// taso<N><letter>.dat in any case.
bool IsLevelFileName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  std::string_view rest(lower);
  if (!rest.starts_with("taso") || !rest.ends_with(".dat")) return false;
  rest = rest.substr(4, rest.size() - 8);
  if (rest.size() < 2) return false;
  const char letter = rest.back();
  rest.remove_suffix(1);
  return letter >= 'a' && letter <= 'z' &&
         std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<MemoryGameFiles> memory;
FileWatcher* watcher = nullptr;

const fs::path& DirectoryOf(FilePlace place) { return place == FilePlace::Game ? gameDir : bundledDir; }

auto& MemoryOf(FilePlace place) { return place == FilePlace::Game ? memory->game : memory->levels; }

// A file of the game by the name it has where it is kept.
struct Located {
  FilePlace place;
  std::string name;
  fs::path Path() const { return DirectoryOf(place) / name; }
};

std::vector<std::string> RegularFileNames(const fs::path& dir);

bool HasFile(FilePlace place, const std::string& name) {
  if (memory) return MemoryOf(place).contains(name);
  return !DirectoryOf(place).empty() && IsRegularFile(DirectoryOf(place) / name);
}

std::vector<std::string> NamesIn(FilePlace place) {
  std::vector<std::string> names;
  if (memory) {
    for (const auto& entry : MemoryOf(place)) names.push_back(entry.first);  // in name order
  } else {
    names = RegularFileNames(DirectoryOf(place));
  }
  if (watcher) watcher->Listed(place, names);
  return names;
}

// The file whose name equals name without regard to case; the exact
// spelling first, otherwise the first match in name order so the choice is
// always the same.
std::optional<Located> FindIn(FilePlace place, std::string_view name) {
  if (!memory && DirectoryOf(place).empty()) return std::nullopt;
  if (HasFile(place, std::string(name))) return Located{place, std::string(name)};
  for (const std::string& file : NamesIn(place))
    if (SameIgnoringCase(file, name)) return Located{place, file};
  return std::nullopt;
}

std::optional<Located> Locate(std::string_view name) {
  if (!SafeName(name)) return std::nullopt;
  if (auto found = FindIn(FilePlace::Game, name)) return found;
  // The player's own level files come first; the bundled ones fill the gaps.
  if (IsLevelFileName(name)) return FindIn(FilePlace::Levels, name);
  return std::nullopt;
}

// Where a file being written goes: an existing one under any case, or a new
// one under the name given.
std::optional<Located> WriteTarget(std::string_view name) {
  if (!SafeName(name)) return std::nullopt;
  std::error_code ec;
  if (!memory && !fs::is_directory(gameDir, ec)) return std::nullopt;
  if (auto found = FindIn(FilePlace::Game, name)) return found;
  const Located target{FilePlace::Game, std::string(name)};
  if (!memory && fs::exists(target.Path(), ec)) return std::nullopt;  // a directory or the like
  return target;
}

// Far above any real game file (a level is some tens of kilobytes): a larger
// file reads as its first megabyte, so a huge or endless file costs no more
// memory or time than that.
constexpr std::size_t ReadCap = std::size_t{1} << 20;

struct FileStart {
  std::string bytes;  // at most ReadCap of them
  bool whole = true;  // false when the file goes on past the cap
};

// Only a regular file is read. It is opened without waiting, so a FIFO or a
// device put under a game file's name is refused at once instead of blocking
// the game or feeding it bytes for ever.
std::optional<FileStart> ReadFileStart(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileStart start;
  std::array<char, 64 * 1024> chunk{};
  while (start.bytes.size() <= ReadCap) {
    const std::size_t want = std::min(chunk.size(), ReadCap + 1 - start.bytes.size());
    const ssize_t n = ::read(fd, chunk.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    start.bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (start.bytes.size() > ReadCap) {
    start.bytes.resize(ReadCap);
    start.whole = false;
  }
  return start;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A symbolic link is written through: a game file kept elsewhere under a
// link stays linked, and a link whose file is gone gets its file back, where
// renaming over the link would replace the link itself.
fs::path ThroughLinks(fs::path p) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

// Writes the bytes beside the target, flushes them and renames them over it,
// so the target holds either its old bytes or all the new ones.
bool CommitFile(const fs::path& named, std::string_view bytes) {
  const fs::path target = ThroughLinks(named);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::optional<FileStart> ReadBytes(const Located& file) {
  std::optional<FileStart> start;
  if (memory) {
    const auto& files = MemoryOf(file.place);
    if (const auto it = files.find(file.name); it != files.end() && it->second) start = FileStart{*it->second, true};
  } else {
    start = ReadFileStart(file.Path());
  }
  if (start && watcher) watcher->Read(file.place, file.name, start->bytes);
  return start;
}

void WriteBytes(const Located& file, std::string_view bytes) {
  if (memory) {
    MemoryOf(file.place)[file.name] = std::string(bytes);
  } else if (!CommitFile(file.Path(), bytes)) {
    return;
  }
  if (watcher) watcher->Wrote(file.place, file.name);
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

std::vector<std::string> RegularFileNames(const fs::path& dir) {
  std::vector<std::string> names;
  if (dir.empty()) return names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The entry's own type, read with the listing: no second look per file,
    // so a crowded directory stays quick to list.
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void SetGameDirectory(const std::filesystem::path& dir) { gameDir = dir.empty() ? fs::path(".") : dir; }
const std::filesystem::path& GameDirectory() { return gameDir; }
void SetBundledLevelDirectory(const std::filesystem::path& dir) { bundledDir = dir; }

std::optional<std::filesystem::path> FindGameFile(std::string_view name) {
  const auto found = Locate(name);
  if (!found) return std::nullopt;
  return found->Path();
}

void WatchGameFiles(FileWatcher* w) { watcher = w; }
void KeepGameFilesInMemory(std::optional<MemoryGameFiles> files) { memory = std::move(files); }
const MemoryGameFiles* GameFilesInMemory() { return memory ? &*memory : nullptr; }
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) { return CommitFile(file, bytes); }

TextFile::~TextFile() { Close(); }

bool TextFile::OpenRead(std::string_view name) {
  Close();
  const auto found = Locate(name);
  auto start = found ? ReadBytes(*found) : std::nullopt;
  if (!start) {
    failed_ = true;
    return false;
  }
  std::string& bytes = start->bytes;
  // Nothing after a Ctrl-Z is data.
  if (const auto eof = bytes.find(EndOfData); eof != std::string::npos) bytes.resize(eof);
  data_ = std::move(bytes);
  mode_ = Mode::Reading;
  return true;
}

bool TextFile::StartWriting(std::string_view name, bool keepContents) {
  Close();
  const auto target = WriteTarget(name);
  std::optional<std::string> old = std::string();
  if (target && keepContents && HasFile(target->place, target->name)) {
    // A file too long to be read whole is left as it is rather than cut.
    auto start = ReadBytes(*target);
    old = start && start->whole ? std::optional(std::move(start->bytes)) : std::nullopt;
  }
  if (!target || !old) {
    failed_ = true;
    return false;
  }
  target_ = target->Path();
  data_ = std::move(*old);
  mode_ = Mode::Writing;
  return true;
}

bool TextFile::Create(std::string_view name) { return StartWriting(name, false); }
bool TextFile::Append(std::string_view name) { return StartWriting(name, true); }

void TextFile::Close() {
  // A write error is not reported: the old file simply stays as it was.
  if (mode_ == Mode::Writing) WriteBytes(Located{FilePlace::Game, target_.filename().string()}, data_);
  mode_ = Mode::Closed;
  failed_ = false;
  data_.clear();
  pos_ = 0;
  target_.clear();
}

void TextFile::SkipLineEnd() {
  // CR LF, LF alone or CR alone is one line end.
  if (pos_ < data_.size() && data_[pos_] == CR) ++pos_;
  if (pos_ < data_.size() && data_[pos_] == LF) ++pos_;
}

std::int32_t TextFile::ReadNumber() {
  if (mode_ != Mode::Reading || failed_) return 0;
  while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) <= 32) ++pos_;
  const std::size_t start = pos_;
  while (pos_ < data_.size() && static_cast<unsigned char>(data_[pos_]) > 32) ++pos_;
  if (start == pos_) return 0;  // the end of the data
  const auto value = ParseNumber(std::string_view(data_).substr(start, pos_ - start));
  SkipLine();
  if (!value) {
    failed_ = true;
    return 0;
  }
  return *value;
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

bool CanOpenForReading(std::string_view name) {
  // Read whole, so a recording holds every file whose presence the game
  // relied on.
  const auto found = Locate(name);
  return found && ReadBytes(*found).has_value();
}

std::vector<std::string> GameFileNames() { return NamesIn(FilePlace::Game); }
std::vector<std::string> BundledLevelFileNames() { return NamesIn(FilePlace::Levels); }
