// Where the game's files are kept, behind one small interface: a directory
// on disk, files held in memory (replays, tests), or a store a backend
// brings along. The machine holds the one in use; text files read and write
// through it, and a recording watches it through a wrapper.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/verdict.h"

// Where a file of the game is kept: the game directory or the bundled levels.
enum class FilePlace { Game, Levels };

// Whether other games may use the game directory at the same time, and so
// whether its writes take the directory's lock. The page's directory is its
// game's alone (and a lock there would be stored with the files).
enum class OtherGames { MayShareIt, NeverSeeIt };

// Far above any real game file (a level is some tens of kilobytes): a longer
// file reads as its first megabyte, so a huge or endless file costs no more
// memory or time than that.
inline constexpr std::size_t GameFileCap = std::size_t{1} << 20;

// What is kept under a name.
enum class FileKind {
  None,   // nothing: a file may be made under the name
  File,   // a file
  Other,  // no file, and none may be made (a directory under the name, say)
};

// What reading a file gave.
struct FileRead {
  enum class Result { Read, Missing, Unreadable };
  Result result = Result::Missing;
  std::string bytes;   // when read: at most GameFileCap of them
  bool whole = true;   // false when the file goes on past the cap
  Verdict verdict;     // when unreadable: why, in a few words
  bool Ok() const { return result == Result::Read; }
};

// Held while it lives; see GameFileStore::Lock.
class GameDirectoryLock {
 public:
  virtual ~GameDirectoryLock() = default;
};

// How long a write waits for another program to let go of the game
// directory before it keeps its bytes for later.
inline constexpr int LockWaitMilliseconds = 3000;

// A store of game files. Names are exact here; matching without regard to
// case is the text files' business.
class GameFileStore {
 public:
  virtual ~GameFileStore() = default;
  // Holds the game directory for this game while the lock lives, when it can
  // be had within LockWaitMilliseconds: another game's lock on the same
  // directory waits that long at most. Taken around the re-read and rewrite
  // of a file that games in one directory share; nullptr for a store no
  // other game sees. Reading never needs it.
  virtual std::unique_ptr<GameDirectoryLock> Lock() { return nullptr; }
  virtual FileKind Kind(FilePlace place, const std::string& name) = 0;
  // The names of the files kept at the place, in name order; none when they
  // cannot be listed.
  virtual std::vector<std::string> Names(FilePlace place) = 0;
  // The file's bytes, up to GameFileCap.
  virtual FileRead Read(FilePlace place, const std::string& name) = 0;
  // Makes or replaces a file of the game directory as one step: afterwards it
  // holds all the bytes or, on failure, what it held before. The bundled
  // levels are never written.
  virtual Verdict Write(const std::string& name, std::string_view bytes) = 0;
};

// The files in the game directory and the bundled level directory on disk.
// A game file is a regular file in the game directory, or a symbolic link
// whose target lies inside it; any other link is no file for reading, and a
// write replaces the link itself, never what it points to. Every write goes
// through a temporary file renamed over the target while the directory is
// locked, and the directory is synced after the rename.
//
// The lock is a flock on the lock file GameDirectoryLockName in the game
// directory, made by the first game that locks it: a file can be opened
// wherever one can be written, in a directory that cannot be read (mode
// 0733) too. Nothing is written without it. A write that cannot have it
// within LockWaitMilliseconds is kept: the bytes are read back as this
// game's file, and written at the next write that has the lock, or by
// WriteKept at the quit. A signal ends the wait at once, and the waits after
// it (the run is ending). Each trouble is said once on stderr.
class DiskFiles final : public GameFileStore {
 public:
  explicit DiskFiles(std::filesystem::path game = ".", std::filesystem::path levels = {});
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;
  ~DiskFiles() override;
  // Another directory: what was kept for the old one is dropped.
  void SetGameDirectory(const std::filesystem::path& dir, OtherGames others = OtherGames::MayShareIt);
  void SetLevelDirectory(const std::filesystem::path& dir) { levels_ = dir; }
  const std::filesystem::path& GameDirectory() const { return game_; }
  // Removes the temporary files that writes killed half-way left in the game
  // directory: only regular files of the one pattern every write uses. Done
  // only when the lock is free at once: a game that holds it may be writing.
  void RemoveLeftoverTemporaries();
  // The quit: writes what was kept, waiting for the lock once more; what
  // still cannot be written is named on stderr and lost.
  void WriteKept();

  std::unique_ptr<GameDirectoryLock> Lock() override;
  FileKind Kind(FilePlace place, const std::string& name) override;
  std::vector<std::string> Names(FilePlace place) override;
  FileRead Read(FilePlace place, const std::string& name) override;
  Verdict Write(const std::string& name, std::string_view bytes) override;

 private:
  class DirectoryLock;
  enum class LockState { Held, Busy, Failed };
  struct KeptWrite {
    std::string name;
    std::string bytes;
  };
  const std::filesystem::path& DirectoryOf(FilePlace place) const { return place == FilePlace::Game ? game_ : levels_; }
  // Where a name of the place leads: nothing for a link out of the game
  // directory.
  std::optional<std::filesystem::path> Resolve(FilePlace place, const std::string& name) const;
  const KeptWrite* KeptUnder(const std::string& name) const;
  // The lock, waiting for it up to the given time.
  std::unique_ptr<DirectoryLock> LockWaiting(int milliseconds);
  int WaitNow() const;
  // Writes the kept files, the lock held.
  void WriteKeptLocked();
  // Writes one file, the lock held; a failure is said once on stderr.
  Verdict Commit(const std::string& name, std::string_view bytes);
  // The write's verdict, a failure said on stderr the first time for the name.
  Verdict Said(const std::string& name, Verdict written);

  std::filesystem::path game_, levels_;  // levels_ empty: no bundled levels
  int lockFd_ = -1;        // the lock file, locked, while lockDepth_ > 0
  int lockDepth_ = 0;      // a write inside a held lock takes it again
  LockState lockState_ = LockState::Failed;  // while lockDepth_ > 0
  std::string lockError_;  // why the lock file could not be locked
  bool busy_ = false;      // the last wait ran out: the next write only tries
  bool signalled_ = false; // a signal ended a wait: the run is ending
  OtherGames others_ = OtherGames::MayShareIt;
  std::vector<KeptWrite> kept_;  // in the order they are to be written
  std::set<std::string> said_;   // the lines already said on stderr
};

// The file in the game directory whose flock is the directory's lock.
inline constexpr std::string_view GameDirectoryLockName = ".kiemurakilpa.lock";

// A game directory and bundled levels held in memory: name -> bytes; a
// name without bytes is listed but cannot be read.
struct MemoryGameFiles {
  std::map<std::string, std::optional<std::string>> game, levels;
};

class MemoryFiles final : public GameFileStore {
 public:
  explicit MemoryFiles(MemoryGameFiles files) : files_(std::move(files)) {}
  const MemoryGameFiles& Contents() const { return files_; }

  FileKind Kind(FilePlace place, const std::string& name) override;
  std::vector<std::string> Names(FilePlace place) override;
  FileRead Read(FilePlace place, const std::string& name) override;
  Verdict Write(const std::string& name, std::string_view bytes) override;

 private:
  auto& Of(FilePlace place) { return place == FilePlace::Game ? files_.game : files_.levels; }
  MemoryGameFiles files_;
};

// Told of what the game does with its files, to record it: the names it
// listed (a file there that could not be read counts as listed), the bytes of
// each file it read, the files it wrote or removed.
class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  virtual void Listed(FilePlace place, const std::vector<std::string>& names) = 0;
  virtual void Read(FilePlace place, const std::string& name, std::string_view bytes) = 0;
  virtual void Wrote(FilePlace place, const std::string& name) = 0;
};

// Any store, seen by a watcher.
class WatchedFiles final : public GameFileStore {
 public:
  WatchedFiles(GameFileStore& inner, FileWatcher& watcher) : inner_(inner), watcher_(watcher) {}

  std::unique_ptr<GameDirectoryLock> Lock() override { return inner_.Lock(); }
  FileKind Kind(FilePlace place, const std::string& name) override { return inner_.Kind(place, name); }
  std::vector<std::string> Names(FilePlace place) override;
  FileRead Read(FilePlace place, const std::string& name) override;
  Verdict Write(const std::string& name, std::string_view bytes) override;

 private:
  GameFileStore& inner_;
  FileWatcher& watcher_;
};

// The game's files as the machine holds them: on disk unless kept elsewhere
// (in memory, or a backend's own store), and seen through the watcher of a
// recording while one watches.
class GameFiles {
 public:
  GameFiles() = default;
  GameFiles(const GameFiles&) = delete;
  GameFiles& operator=(const GameFiles&) = delete;

  // The store the game reads and writes.
  GameFileStore& Store() { return watched_ ? static_cast<GameFileStore&>(*watched_) : Kept(); }
  DiskFiles& Disk() { return disk_; }
  void SetGameDirectory(const std::filesystem::path& dir, OtherGames others = OtherGames::MayShareIt);
  // From now on the files are kept in store; nullptr: on disk again.
  void KeepElsewhere(std::unique_ptr<GameFileStore> store);
  const GameFileStore* Elsewhere() const { return elsewhere_.get(); }
  void Watch(FileWatcher* watcher);  // nullptr: nobody

  // A file of the game directory that exists but could not be read: it is
  // never written over while these files are in use, so nothing the player
  // cannot read now is lost. The first time, one line on stderr names it.
  void Hold(const std::string& name, std::string_view error);
  bool Held(const std::string& name) const { return held_.contains(name); }

 private:
  GameFileStore& Kept() { return elsewhere_ ? *elsewhere_ : disk_; }
  DiskFiles disk_;
  std::unique_ptr<GameFileStore> elsewhere_;
  FileWatcher* watcher_ = nullptr;
  std::optional<WatchedFiles> watched_;
  std::set<std::string> held_;
};

// Writes bytes to a file anywhere, through a temporary file renamed over
// it, so it holds its old bytes or all the new ones.
Verdict WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// The temporary file every write of the game makes beside its target,
// ".<name>.kiemurakilpa-XXXXXX", made and opened for writing with the mode a
// new file gets; the start-up clean-up knows this one pattern.
struct TemporaryFile {
  int fd = -1;  // -1 when it could not be made; errno tells why
  std::string path;
};
TemporaryFile MakeTemporaryBeside(const std::filesystem::path& target);
// A file's bytes read from fd up to cap of them, a read cut by a signal
// taken up again; room for size bytes (the size the file has, say) is made
// at once.
struct WholeRead {
  std::string bytes;
  bool whole = true;  // false when the file goes on past the cap
  Verdict verdict;    // a failed read: why
};
WholeRead ReadUpTo(int fd, std::size_t cap, std::size_t size = 0);
