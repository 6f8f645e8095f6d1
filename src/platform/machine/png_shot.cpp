#include "platform/machine/png_shot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/game_files.h"
#include "platform/machine/png_pack.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Encode(const ScreenBuffer& pixels, const Palette& palette) {
  // Kept from one shot to the next: made anew, the buffers cost more than
  // the packing.
  static std::string rows, packed;
  PngRows(pixels, rows);
  PackRows(rows, ScreenWidth + 1, packed);
  return IndexedPng(palette, packed);
}

// A regular file that starts as a PNG picture does, or an empty one (all a
// shot can leave after a power cut, as it is not synced); read without
// following a link or waiting on a FIFO.
bool IsPicture(const std::filesystem::path& file) {
  static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 8> start{};
  struct stat info {};
  const bool picture = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       (info.st_size == 0 || (::read(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size()) &&
                                              start == signature));
  ::close(fd);
  return picture;
}

// Only a regular file or nothing is replaced: never a link (nor what it
// points to), a device, a FIFO or a directory.
bool MayReplace(const std::filesystem::path& file, bool onlyOverPicture) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) == 0) return S_ISREG(info.st_mode) && (!onlyOverPicture || IsPicture(file));
  return errno == ENOENT;
}

}  // namespace

// Written beside the target and renamed over it, like every file the game
// writes: a shot that cannot be written whole leaves no file, or the old one.
// Unlike the game's own files it is not synced before the rename: a killed
// game still leaves the whole picture or none, only a power cut in the
// next seconds can lose it, and nothing the game reads back depends on it.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette,
                  bool onlyOverPicture) {
  if (!MayReplace(file, onlyOverPicture)) return false;
  const TemporaryFile temporary = MakeTemporaryBeside(file);
  const int fd = temporary.fd;
  const std::string& tmp = temporary.path;
  if (fd < 0) return false;
  std::unique_ptr<std::FILE, FileCloser> out(::fdopen(fd, "wb"));
  if (!out) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  const std::string png = Encode(pixels, palette);
  bool ok = !png.empty() && std::fwrite(png.data(), 1, png.size(), out.get()) == png.size();
  ok = std::fflush(out.get()) == 0 && ok;
  ok = std::fclose(out.release()) == 0 && ok;
  // Looked at again just before the rename, so little room is left for a
  // link put in its place while the picture was written.
  if (ok && MayReplace(file, onlyOverPicture) && ::rename(tmp.c_str(), file.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}
