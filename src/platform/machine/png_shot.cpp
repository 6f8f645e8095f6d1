#include "platform/machine/png_shot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/machine/game_files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors through longjmp; this frame holds nothing that needs
// a destructor between setjmp and the calls that may jump.
bool Encode(std::FILE* out, const ScreenBuffer& pixels, const Palette& palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = {Component8(palette[i].red), Component8(palette[i].green), Component8(palette[i].blue)};
  std::array<png_const_bytep, ScreenHeight> rows{};
  for (int y = 0; y < ScreenHeight; ++y)
    rows[static_cast<std::size_t>(y)] = pixels.data() + static_cast<std::size_t>(y) * ScreenWidth;

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  // Palette indexes gain nothing from filtering, and zlib's fastest level
  // packs a screen of long runs to a few kilobytes in a third of the default's time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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
  bool ok = Encode(out.get(), pixels, palette);
  ok = std::fflush(out.get()) == 0 && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = std::fclose(out.release()) == 0 && ok;
  // Looked at again just before the rename, so little room is left for a
  // link put in its place while the picture was written.
  if (ok && MayReplace(file, onlyOverPicture) && ::rename(tmp.c_str(), file.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}
