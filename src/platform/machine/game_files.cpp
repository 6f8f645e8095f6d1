// The stores of game files: the disk, memory, and a watcher around either.
#include "platform/machine/game_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Only a regular file is read. It is opened without waiting, so a FIFO or a
// device put under a game file's name is refused at once instead of blocking
// the game or feeding it bytes for ever.
FileRead ReadFileStart(const fs::path& p) {
  FileRead read;
  const auto unreadable = [&read](int error) {
    read.result = FileRead::Result::Unreadable;
    read.error = std::strerror(error);
    read.bytes.clear();
    return read;
  };
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? read : unreadable(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unreadable(errno);
  if (!S_ISREG(info.st_mode)) return read;  // not a game file: none there
  read.result = FileRead::Result::Read;
  std::array<char, 64 * 1024> chunk{};
  while (read.bytes.size() <= GameFileCap) {
    const std::size_t want = std::min(chunk.size(), GameFileCap + 1 - read.bytes.size());
    const ssize_t n = ::read(fd, chunk.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(errno);
    }
    if (n == 0) break;
    read.bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (read.bytes.size() > GameFileCap) {
    read.bytes.resize(GameFileCap);
    read.whole = false;
  }
  return read;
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

// The end of a chain of symbolic links, each followed by hand, so that the
// target of a dangling link is known too.
fs::path ThroughLinks(fs::path p) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

// The temporary file of a write: ".<name>.kiemurakilpa-XXXXXX" beside it.
constexpr std::string_view TemporaryMark = ".kiemurakilpa-";
constexpr std::size_t TemporaryRandom = 6;  // the Xs mkstemp fills

bool IsTemporaryName(std::string_view name) {
  if (name.size() < 2 + TemporaryMark.size() + TemporaryRandom || name.front() != '.') return false;
  const std::string_view mark = name.substr(name.size() - TemporaryRandom - TemporaryMark.size(), TemporaryMark.size());
  const std::string_view random = name.substr(name.size() - TemporaryRandom);
  return mark == TemporaryMark &&
         std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

void SyncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes beside the target, flushes them and renames them over it,
// so the target holds either its old bytes or all the new ones; then the
// directory, so the rename itself survives a crash. A link as the target is
// replaced.
bool CommitFile(const fs::path& target, std::string_view bytes) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Built by appending, which keeps the build clean of -Wrestrict.
  std::string name = ".";
  name += target.filename().string();
  std::string tmp = (dir / name).string();
  tmp += TemporaryMark;
  tmp.append(TemporaryRandom, 'X');
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat old {};
  const bool oldFile = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const mode_t mode = oldFile ? (old.st_mode & 07777) : NewFileMode();
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncDirectory(dir);
  return true;
}

// p lies inside dir (not dir itself), both taken with every link resolved.
bool LiesInside(const fs::path& p, const fs::path& dir) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(p, ec);
  if (ec) return false;
  const fs::path relative = real.lexically_relative(root);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// The regular files of dir, in name order; with linksInside, a link counts
// only when its target lies inside dir.
std::vector<std::string> RegularFileNames(const fs::path& dir, bool linksInside) {
  std::vector<std::string> names;
  if (dir.empty()) return names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The entry's own type, read with the listing: no second look per plain
    // file, so a crowded directory stays quick to list.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    if (linksInside && it->is_symlink(typeError) && !LiesInside(ThroughLinks(it->path()), dir)) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// ---------------------------------------------------------------- on disk

// The lock of the game directory: flock on the directory itself, taken once
// however deep the holds nest.
class DiskFiles::DirectoryLock final : public GameDirectoryLock {
 public:
  explicit DirectoryLock(DiskFiles& files) : files_(files) {
    if (files_.lockDepth_++ > 0) return;
    files_.lockFd_ = ::open(files_.game_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (files_.lockFd_ < 0) return;  // then nothing to share: the writes fail as well
    while (::flock(files_.lockFd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirectoryLock() override {
    if (--files_.lockDepth_ > 0 || files_.lockFd_ < 0) return;
    ::close(files_.lockFd_);  // releases the lock
    files_.lockFd_ = -1;
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  DiskFiles& files_;
};

DiskFiles::DiskFiles(fs::path game, fs::path levels) : levels_(std::move(levels)) { SetGameDirectory(game); }

DiskFiles::~DiskFiles() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::unique_ptr<GameDirectoryLock> DiskFiles::Lock() { return std::make_unique<DirectoryLock>(*this); }

std::optional<fs::path> DiskFiles::Resolve(FilePlace place, const std::string& name) const {
  const fs::path p = DirectoryOf(place) / name;
  std::error_code ec;
  // The bundled levels are the program's own: their links are followed.
  if (place == FilePlace::Levels || !fs::is_symlink(fs::symlink_status(p, ec))) return p;
  fs::path target = ThroughLinks(p);
  if (!LiesInside(target, game_)) return std::nullopt;
  return target;
}

FileKind DiskFiles::Kind(FilePlace place, const std::string& name) {
  const fs::path& dir = DirectoryOf(place);
  if (dir.empty()) return FileKind::None;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return FileKind::Other;  // nowhere to make a file
  const auto target = Resolve(place, name);
  if (!target) return FileKind::None;  // a link out: no file, and a write replaces the link
  const fs::file_status status = fs::status(*target, ec);
  if (fs::is_regular_file(status)) return FileKind::File;
  return fs::exists(status) ? FileKind::Other : FileKind::None;
}

std::vector<std::string> DiskFiles::Names(FilePlace place) {
  return RegularFileNames(DirectoryOf(place), place == FilePlace::Game);
}

FileRead DiskFiles::Read(FilePlace place, const std::string& name) {
  if (DirectoryOf(place).empty()) return {};
  const auto target = Resolve(place, name);
  if (!target) return {};
  return ReadFileStart(*target);
}

bool DiskFiles::Write(const std::string& name, std::string_view bytes) {
  // A link whose target lies inside is written through, so it stays a link;
  // any other is replaced.
  const fs::path target = Resolve(FilePlace::Game, name).value_or(game_ / name);
  const auto lock = Lock();
  return CommitFile(target, bytes);
}

bool DiskFiles::Remove(const std::string& name) {
  const auto lock = Lock();
  return ::unlink((game_ / name).c_str()) == 0;
}

void DiskFiles::RemoveLeftoverTemporaries() {
  // Under the lock: another game's write in progress holds it while its
  // temporary file exists.
  const auto lock = Lock();
  std::error_code ec;
  fs::directory_iterator it(game_, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name) && it->symlink_status(typeError).type() == fs::file_type::regular)
      ::unlink(it->path().c_str());
  }
}

bool WriteWholeFile(const fs::path& file, std::string_view bytes) { return CommitFile(ThroughLinks(file), bytes); }

// ---------------------------------------------------------------- in memory

FileKind MemoryFiles::Kind(FilePlace place, const std::string& name) {
  return Of(place).contains(name) ? FileKind::File : FileKind::None;
}

std::vector<std::string> MemoryFiles::Names(FilePlace place) {
  std::vector<std::string> names;
  for (const auto& entry : Of(place)) names.push_back(entry.first);  // in name order
  return names;
}

FileRead MemoryFiles::Read(FilePlace place, const std::string& name) {
  FileRead read;
  const auto& files = Of(place);
  const auto it = files.find(name);
  if (it == files.end()) return read;
  if (!it->second) {
    read.result = FileRead::Result::Unreadable;
    read.error = "its bytes are not kept";
    return read;
  }
  read.result = FileRead::Result::Read;
  read.bytes = it->second->substr(0, GameFileCap);
  read.whole = it->second->size() <= GameFileCap;
  return read;
}

bool MemoryFiles::Write(const std::string& name, std::string_view bytes) {
  files_.game[name] = std::string(bytes);
  return true;
}

bool MemoryFiles::Remove(const std::string& name) { return files_.game.erase(name) > 0; }

// ---------------------------------------------------------------- watched

std::vector<std::string> WatchedFiles::Names(FilePlace place) {
  std::vector<std::string> names = inner_.Names(place);
  watcher_.Listed(place, names);
  return names;
}

FileRead WatchedFiles::Read(FilePlace place, const std::string& name) {
  FileRead read = inner_.Read(place, name);
  // A file there that cannot be read is recorded as there without its
  // bytes, so a replay finds it unreadable too.
  if (read.Ok()) watcher_.Read(place, name, read.bytes);
  else if (read.result == FileRead::Result::Unreadable) watcher_.Listed(place, {name});
  return read;
}

bool WatchedFiles::Write(const std::string& name, std::string_view bytes) {
  if (!inner_.Write(name, bytes)) return false;
  watcher_.Wrote(FilePlace::Game, name);
  return true;
}

bool WatchedFiles::Remove(const std::string& name) {
  if (!inner_.Remove(name)) return false;
  watcher_.Wrote(FilePlace::Game, name);
  return true;
}

// ---------------------------------------------------------------- the machine's

void GameFiles::SetGameDirectory(const std::filesystem::path& dir) {
  disk_.SetGameDirectory(dir);
  held_.clear();
}

void GameFiles::KeepElsewhere(std::unique_ptr<GameFileStore> store) {
  elsewhere_ = std::move(store);
  held_.clear();
  Watch(watcher_);  // the watch follows the files
}

void GameFiles::Hold(const std::string& name, std::string_view error) {
  if (!held_.insert(name).second) return;
  std::fprintf(stderr, "kiemurakilpa: cannot read %s (%.*s): it is left as it is\n", name.c_str(),
               static_cast<int>(error.size()), error.data());
}

void GameFiles::Watch(FileWatcher* watcher) {
  watcher_ = watcher;
  watched_.reset();
  if (watcher_) watched_.emplace(Kept(), *watcher_);
}
