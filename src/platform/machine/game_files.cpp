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
#include <chrono>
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
    read.verdict = Verdict::Failed(std::strerror(error));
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
  WholeRead whole = ReadUpTo(fd, GameFileCap);
  if (!whole.verdict.Ok()) {
    read.result = FileRead::Result::Unreadable;
    read.verdict = std::move(whole.verdict);
    return read;
  }
  read.result = FileRead::Result::Read;
  read.bytes = std::move(whole.bytes);
  read.whole = whole.whole;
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

// A pause of the lock's wait; false when a signal cut it short.
bool Pause(int milliseconds) {
  const timespec pause{0, milliseconds * 1'000'000L};
  return ::nanosleep(&pause, nullptr) == 0;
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
  if (fd < 0) return;  // a directory that cannot be read (0733) is not synced
  ::fsync(fd);
  ::close(fd);
}

Verdict FailedWith(int error) { return Verdict::Failed(std::strerror(error)); }

// Writes the bytes beside the target, flushes them and renames them over it,
// so the target holds either its old bytes or all the new ones; then the
// directory, so the rename itself survives a crash. A link as the target is
// replaced.
Verdict CommitFile(const fs::path& target, std::string_view bytes) {
  const TemporaryFile tmp = MakeTemporaryBeside(target);
  if (tmp.fd < 0) return FailedWith(errno);
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(tmp.fd, old.st_mode & 07777);
  int error = 0;
  if (!WriteAll(tmp.fd, bytes) || ::fsync(tmp.fd) != 0) error = errno;
  if (::close(tmp.fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tmp.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tmp.path.c_str());
    return FailedWith(error);
  }
  SyncDirectory(target.has_parent_path() ? target.parent_path() : fs::path("."));
  return {};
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

TemporaryFile MakeTemporaryBeside(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Built by appending, which keeps the build clean of -Wrestrict.
  std::string name = ".";
  name += target.filename().string();
  TemporaryFile tmp{-1, (dir / name).string()};
  tmp.path += TemporaryMark;
  tmp.path.append(TemporaryRandom, 'X');
  tmp.fd = ::mkstemp(tmp.path.data());
  if (tmp.fd >= 0 && ::fchmod(tmp.fd, NewFileMode()) != 0) {
    const int error = errno;
    ::close(tmp.fd);
    ::unlink(tmp.path.c_str());
    tmp.fd = -1;
    errno = error;
  }
  return tmp;
}

WholeRead ReadUpTo(int fd, std::size_t cap, std::size_t size) {
  WholeRead read;
  read.bytes.reserve(std::min(size, cap + 1));
  std::array<char, 64 * 1024> chunk{};
  while (read.bytes.size() <= cap) {
    const std::size_t want = std::min(chunk.size(), cap + 1 - read.bytes.size());
    const ssize_t n = ::read(fd, chunk.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.verdict = FailedWith(errno);
      read.bytes.clear();
      return read;
    }
    if (n == 0) break;
    read.bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (read.bytes.size() > cap) {
    read.bytes.resize(cap);
    read.whole = false;
  }
  return read;
}

// ---------------------------------------------------------------- on disk

// The lock of the game directory: flock on its lock file, taken once however
// deep the holds nest.
class DiskFiles::DirectoryLock final : public GameDirectoryLock {
 public:
  DirectoryLock(DiskFiles& files, int waitMilliseconds) : files_(files) {
    if (files_.lockDepth_++ > 0) return;
    files_.lockState_ = Take(waitMilliseconds);
    // Only a wait that ran out marks the directory as held for long.
    if (files_.lockState_ == LockState::Busy && waitMilliseconds > 0) files_.busy_ = true;
    if (files_.lockState_ == LockState::Held) files_.busy_ = false;
  }
  ~DirectoryLock() override {
    if (--files_.lockDepth_ > 0 || files_.lockFd_ < 0) return;
    ::close(files_.lockFd_);  // releases the lock
    files_.lockFd_ = -1;
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  LockState State() const { return files_.lockState_; }

 private:
  // Tries at once, then every few milliseconds until the wait is over or a
  // signal comes.
  LockState Take(int waitMilliseconds) {
    if (files_.others_ == OtherGames::NeverSeeIt) return LockState::Held;
    const fs::path file = files_.game_ / GameDirectoryLockName;
    // Never a link, and opened without waiting: a FIFO put under the name
    // must not block the game.
    files_.lockFd_ = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (files_.lockFd_ < 0) {
      files_.lockError_ = std::strerror(errno);
      return LockState::Failed;
    }
    struct stat info {};
    if (::fstat(files_.lockFd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      files_.lockError_ = std::string(GameDirectoryLockName) + " is not a plain file";
      return LockState::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
      if (::flock(files_.lockFd_, LOCK_EX | LOCK_NB) == 0) return LockState::Held;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        files_.lockError_ = std::strerror(errno);
        return LockState::Failed;
      }
      if (std::chrono::steady_clock::now() >= deadline || files_.signalled_) return LockState::Busy;
      if (!Pause(10)) files_.signalled_ = true;
    }
  }

  DiskFiles& files_;
};

DiskFiles::DiskFiles(fs::path game, fs::path levels) : levels_(std::move(levels)) { SetGameDirectory(game); }

DiskFiles::~DiskFiles() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

void DiskFiles::SetGameDirectory(const fs::path& dir, OtherGames others) {
  game_ = dir.empty() ? "." : dir;
  others_ = others;
  kept_.clear();
  busy_ = false;
  signalled_ = false;
}

std::unique_ptr<DiskFiles::DirectoryLock> DiskFiles::LockWaiting(int milliseconds) {
  return std::make_unique<DirectoryLock>(*this, milliseconds);
}

// After a wait has run out the directory is known to be held: the writes
// after it only try, until one has the lock again.
int DiskFiles::WaitNow() const { return busy_ ? 0 : LockWaitMilliseconds; }

std::unique_ptr<GameDirectoryLock> DiskFiles::Lock() { return LockWaiting(WaitNow()); }

std::optional<fs::path> DiskFiles::Resolve(FilePlace place, const std::string& name) const {
  const fs::path p = DirectoryOf(place) / name;
  std::error_code ec;
  // The bundled levels are the program's own: their links are followed.
  if (place == FilePlace::Levels || !fs::is_symlink(fs::symlink_status(p, ec))) return p;
  fs::path target = ThroughLinks(p);
  if (!LiesInside(target, game_)) return std::nullopt;
  return target;
}

const DiskFiles::KeptWrite* DiskFiles::KeptUnder(const std::string& name) const {
  const auto it = std::find_if(kept_.begin(), kept_.end(), [&name](const KeptWrite& k) { return k.name == name; });
  return it == kept_.end() ? nullptr : &*it;
}

FileKind DiskFiles::Kind(FilePlace place, const std::string& name) {
  if (place == FilePlace::Game && KeptUnder(name)) return FileKind::File;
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
  std::vector<std::string> names = RegularFileNames(DirectoryOf(place), place == FilePlace::Game);
  if (place != FilePlace::Game) return names;
  std::erase(names, GameDirectoryLockName);  // the lock, no file of the game
  for (const KeptWrite& k : kept_)
    if (!std::binary_search(names.begin(), names.end(), k.name)) names.insert(std::upper_bound(names.begin(), names.end(), k.name), k.name);
  return names;
}

FileRead DiskFiles::Read(FilePlace place, const std::string& name) {
  if (place == FilePlace::Game) {
    if (const KeptWrite* kept = KeptUnder(name)) {
      FileRead read;
      read.result = FileRead::Result::Read;
      read.bytes = kept->bytes;
      return read;
    }
  }
  if (DirectoryOf(place).empty()) return {};
  const auto target = Resolve(place, name);
  if (!target) return {};
  return ReadFileStart(*target);
}

Verdict DiskFiles::Commit(const std::string& name, std::string_view bytes) {
  // A link whose target lies inside is written through, so it stays a link;
  // any other is replaced.
  const fs::path target = Resolve(FilePlace::Game, name).value_or(game_ / name);
  return Said(name, CommitFile(target, bytes));
}

Verdict DiskFiles::Said(const std::string& name, Verdict written) {
  if (!written.Ok() && said_.insert("write " + name).second)
    std::fprintf(stderr, "kiemurakilpa: cannot write %s (%s)\n", name.c_str(), written.Why().c_str());
  return written;
}

void DiskFiles::WriteKeptLocked() {
  std::vector<KeptWrite> kept = std::move(kept_);
  kept_.clear();
  for (const KeptWrite& k : kept) (void)Commit(k.name, k.bytes);  // a failure is said by Commit
}

Verdict DiskFiles::Write(const std::string& name, std::string_view bytes) {
  const auto lock = LockWaiting(WaitNow());
  switch (lock->State()) {
    case LockState::Held:
      WriteKeptLocked();
      return Commit(name, bytes);
    case LockState::Failed:  // the lock file cannot be made: no file can
      return Said(name, Verdict::Failed(lockError_));
    case LockState::Busy: break;
  }
  // Kept to be written later, in the order of the last writes, so a save's
  // file still lands before the slot name that points to it.
  std::erase_if(kept_, [&name](const KeptWrite& k) { return k.name == name; });
  kept_.push_back({name, std::string(bytes)});
  if (said_.insert("busy").second)
    std::fputs("kiemurakilpa: another program holds the game directory's lock; the game's files are written "
               "once it lets go\n",
               stderr);
  return {};
}

void DiskFiles::WriteKept() {
  if (kept_.empty()) return;
  const auto lock = LockWaiting(LockWaitMilliseconds);
  if (lock->State() == LockState::Held) {
    WriteKeptLocked();
    return;
  }
  std::string names;
  for (const KeptWrite& k : kept_) names += (names.empty() ? "" : ", ") + k.name;
  std::fprintf(stderr, "kiemurakilpa: the game directory is still locked by another program; not written: %s\n",
               names.c_str());
  kept_.clear();
}

void DiskFiles::RemoveLeftoverTemporaries() {
  std::vector<fs::path> leftovers;
  std::error_code ec;
  fs::directory_iterator it(game_, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    if (IsTemporaryName(it->path().filename().string()) && it->symlink_status(typeError).type() == fs::file_type::regular)
      leftovers.push_back(it->path());
  }
  if (leftovers.empty()) return;
  // Another game's write in progress holds the lock while its temporary
  // file exists; a game that holds it for long is not waited for.
  const auto lock = LockWaiting(0);
  if (lock->State() != LockState::Held) return;
  for (const fs::path& p : leftovers) ::unlink(p.c_str());
}

Verdict WriteWholeFile(const fs::path& file, std::string_view bytes) { return CommitFile(ThroughLinks(file), bytes); }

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
    read.verdict = Verdict::Failed("its bytes are not kept");
    return read;
  }
  read.result = FileRead::Result::Read;
  read.bytes = it->second->substr(0, GameFileCap);
  read.whole = it->second->size() <= GameFileCap;
  return read;
}

Verdict MemoryFiles::Write(const std::string& name, std::string_view bytes) {
  files_.game[name] = std::string(bytes);
  return {};
}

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

Verdict WatchedFiles::Write(const std::string& name, std::string_view bytes) {
  Verdict written = inner_.Write(name, bytes);
  if (written.Ok()) watcher_.Wrote(FilePlace::Game, name);
  return written;
}

// ---------------------------------------------------------------- the machine's

void GameFiles::SetGameDirectory(const std::filesystem::path& dir, OtherGames others) {
  disk_.SetGameDirectory(dir, others);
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
