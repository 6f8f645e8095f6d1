// A game directory of its own for a test: files written into it, read back
// byte for byte, and the directory removed afterwards.
#pragma once

#include <filesystem>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

#include "platform/machine/text_file.h"
#include "playfield/level_format.h"

class TempGameDir {
 public:
  TempGameDir() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("kiemura-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetGameDirectory(dir_);
    SetBundledLevelDirectory(dir_ / "no-bundled-levels");
  }
  TempGameDir(const TempGameDir&) = delete;
  TempGameDir& operator=(const TempGameDir&) = delete;
  ~TempGameDir() {
    SetGameDirectory(".");
    SetBundledLevelDirectory({});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Lines joined with CR LF, each line ended.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const auto line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// setup.cfg with the default colours and keys.
inline std::string SetupCfg(int gameMode, int speed, int levelSet) {
  std::string text;
  const auto line = [&](const std::string& s) { text += s + "\r\n"; };
  line(std::to_string(gameMode));
  line("20");
  line(std::to_string(speed));
  for (const char* v : {"15", "15", "40", "5", "20", "25", "63", "0", "63", "0", "63", "0", "63", "0", "0"}) line(v);
  for (const char* k : {"4", "6", "8", "5", "\x86", "\x84", "d", "g", "r", "f", "q", "a", "k", "\x94", "o", "l", "u", "j"})
    line(k);
  line(std::to_string(levelSet));
  return text;
}

// A level file: the given cells on an empty field, then the three worms'
// start records (column, row, layer, column step, row step).
struct LevelCell {
  int column, row, layer, value;
};
struct WormStart {
  int column, row, layer, stepX, stepY;
};
// A level file of the given cell values (layer by layer, row by row, column
// by column), encoded as the level tool encodes the bundled levels.
inline std::string LevelFileOf(const std::array<int, 5520>& values, const std::array<WormStart, 3>& worms) {
  Level level;
  for (std::size_t k = 0; k < values.size(); ++k) level.cells[k] = static_cast<std::uint8_t>(values[k]);
  for (std::size_t p = 0; p < worms.size(); ++p) {
    const auto& w = worms[p];
    level.starts[p] = {w.column, w.row, w.layer, w.stepX, w.stepY};
  }
  return EncodeLevel(level);
}

inline std::string LevelFile(std::initializer_list<LevelCell> cells, const std::array<WormStart, 3>& worms) {
  std::array<int, 5520> values{};
  for (const auto& c : cells)
    values[static_cast<std::size_t>(c.layer * 1104 + (c.row - 1) * 69 + (c.column - 1))] = c.value;
  return LevelFileOf(values, worms);
}

// The game directory's lock held as another game holding it would, while
// this lives: the lock file, and the directory itself, so that a game that
// waited on either for good would hang.
class HeldDirectoryLock {
 public:
  explicit HeldDirectoryLock(const std::filesystem::path& dir)
      : file_(::open((dir / GameDirectoryLockName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)),
        dir_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    held_ = file_ >= 0 && dir_ >= 0 && ::flock(file_, LOCK_EX | LOCK_NB) == 0 && ::flock(dir_, LOCK_EX | LOCK_NB) == 0;
  }
  HeldDirectoryLock(const HeldDirectoryLock&) = delete;
  HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;
  ~HeldDirectoryLock() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    for (int* fd : {&file_, &dir_})
      if (*fd >= 0) ::close(std::exchange(*fd, -1));
    held_ = false;
  }

 private:
  int file_, dir_;
  bool held_ = false;
};
