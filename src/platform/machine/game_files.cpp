// The stores of game files: the disk, memory, and a watcher around either.
#include "platform/machine/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
  const std::string name = target.filename().string();
  std::string tmp = (dir / ("." + name + ".XXXXXX")).string();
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

// ---------------------------------------------------------------- on disk

DiskFiles::DiskFiles(fs::path game, fs::path levels) : levels_(std::move(levels)) { SetGameDirectory(game); }

FileKind DiskFiles::Kind(FilePlace place, const std::string& name) {
  const fs::path& dir = DirectoryOf(place);
  if (dir.empty()) return FileKind::None;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return FileKind::Other;  // nowhere to make a file
  const fs::file_status status = fs::status(dir / name, ec);
  if (fs::is_regular_file(status)) return FileKind::File;
  return fs::exists(status) ? FileKind::Other : FileKind::None;
}

std::vector<std::string> DiskFiles::Names(FilePlace place) { return RegularFileNames(DirectoryOf(place)); }

FileRead DiskFiles::Read(FilePlace place, const std::string& name) {
  if (DirectoryOf(place).empty()) return {};
  return ReadFileStart(DirectoryOf(place) / name);
}

bool DiskFiles::Write(const std::string& name, std::string_view bytes) { return CommitFile(game_ / name, bytes); }

bool DiskFiles::Remove(const std::string& name) { return ::unlink((game_ / name).c_str()) == 0; }

bool WriteWholeFile(const fs::path& file, std::string_view bytes) { return CommitFile(file, bytes); }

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
  if (read.Ok()) watcher_.Read(place, name, read.bytes);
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

void GameFiles::KeepElsewhere(std::unique_ptr<GameFileStore> store) {
  elsewhere_ = std::move(store);
  Watch(watcher_);  // the watch follows the files
}

void GameFiles::Watch(FileWatcher* watcher) {
  watcher_ = watcher;
  watched_.reset();
  if (watcher_) watched_.emplace(Kept(), *watcher_);
}
