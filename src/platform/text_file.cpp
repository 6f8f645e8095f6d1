// Text files of the game: read into memory (a megabyte at most), written
// whole on Close through a temporary file renamed over the target.
#include "platform/text_file.h"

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

namespace {

namespace fs = std::filesystem;

fs::path gameDir = ".";
fs::path bundledDir;

constexpr char EndOfData = 26;  // Ctrl-Z ends a text file like its end
constexpr char CR = 13, LF = 10;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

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

// The file in dir whose name equals name without regard to case; the exact
// spelling first, otherwise the first match in name order so the choice is
// always the same.
std::optional<fs::path> FindInDirectory(const fs::path& dir, std::string_view name) {
  if (dir.empty()) return std::nullopt;
  const fs::path exact = dir / std::string(name);
  if (IsRegularFile(exact)) return exact;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path candidate = it->path();
    const std::string file = candidate.filename().string();
    if (!SameIgnoringCase(file, name) || !IsRegularFile(candidate)) continue;
    if (!best || file < best->filename().string()) best = candidate;
  }
  return best;
}

// Where a file being written goes: an existing one under any case, or a new
// one under the name given.
std::optional<fs::path> WriteTarget(std::string_view name) {
  if (!SafeName(name)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(gameDir, ec)) return std::nullopt;
  if (auto found = FindInDirectory(gameDir, name)) return found;
  const fs::path target = gameDir / std::string(name);
  if (fs::exists(target, ec)) return std::nullopt;  // a directory or the like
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
void CommitFile(const fs::path& named, std::string_view bytes) {
  const fs::path target = ThroughLinks(named);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return;
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) ::unlink(tmp.c_str());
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
  if (!SafeName(name)) return std::nullopt;
  if (auto found = FindInDirectory(gameDir, name)) return found;
  // The player's own level files come first; the bundled ones fill the gaps.
  if (IsLevelFileName(name)) return FindInDirectory(bundledDir, name);
  return std::nullopt;
}

TextFile::~TextFile() { Close(); }

bool TextFile::OpenRead(std::string_view name) {
  Close();
  const auto path = FindGameFile(name);
  auto start = path ? ReadFileStart(*path) : std::nullopt;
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
  if (target && keepContents && IsRegularFile(*target)) {
    // A file too long to be read whole is left as it is rather than cut.
    auto start = ReadFileStart(*target);
    old = start && start->whole ? std::optional(std::move(start->bytes)) : std::nullopt;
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

void TextFile::Close() {
  // A write error is not reported: the old file simply stays as it was.
  if (mode_ == Mode::Writing) CommitFile(target_, data_);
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
  const auto path = FindGameFile(name);
  if (!path) return false;
  std::ifstream in(*path, std::ios::binary);
  return static_cast<bool>(in);
}

std::vector<std::string> GameFileNames() { return RegularFileNames(gameDir); }
std::vector<std::string> BundledLevelFileNames() { return RegularFileNames(bundledDir); }
