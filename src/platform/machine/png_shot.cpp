#include "platform/machine/png_shot.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/game_files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct CompressorFreer {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// What a shot is packed with, kept from one shot to the next: the
// compressor's tables and the buffers, made anew for each shot, cost more
// than the packing itself. libdeflate's level 2 packs a screen smaller than
// zlib's fastest level in the same time; its level 1 takes twice as long on
// a screen's long runs.
struct Packer {
  std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor{libdeflate_alloc_compressor(2)};
  std::string rows;
  std::vector<char> packed;
};

std::string Encode(const ScreenBuffer& pixels, const Palette& palette) {
  static Packer packer;
  if (!packer.compressor) return {};
  PngRows(pixels, packer.rows);
  packer.packed.resize(libdeflate_zlib_compress_bound(packer.compressor.get(), packer.rows.size()));
  const std::size_t size = libdeflate_zlib_compress(packer.compressor.get(), packer.rows.data(), packer.rows.size(),
                                                    packer.packed.data(), packer.packed.size());
  if (size == 0) return {};
  return IndexedPng(palette, std::string_view(packer.packed.data(), size));
}

// A regular file that starts as a PNG picture does; read without following
// a link or waiting on a FIFO.
bool IsPicture(const std::filesystem::path& file) {
  static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 8> start{};
  struct stat info {};
  const bool picture = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ::read(fd, start.data(), start.size()) == static_cast<ssize_t>(start.size()) && start == signature;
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
  ok = ::fsync(fd) == 0 && ok;
  ok = std::fclose(out.release()) == 0 && ok;
  // Looked at again just before the rename, so little room is left for a
  // link put in its place while the picture was written.
  if (ok && MayReplace(file, onlyOverPicture) && ::rename(tmp.c_str(), file.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}
