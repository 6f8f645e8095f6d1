// A PNG needs a zlib stream; stored (uncompressed) deflate blocks are a valid
// one, so no compressor is needed. A shot is some 470 KB this way.
#include "platform/browser/png_bytes.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/png_shot.h"
#include "platform/machine/text_file.h"

namespace {

// The rows as a zlib stream of stored blocks.
std::string ZlibStored(const std::string& raw) {
  std::string z = "\x78\x01";
  constexpr std::size_t Block = 65535;
  for (std::size_t at = 0; at < raw.size(); at += Block) {
    const std::size_t n = std::min(Block, raw.size() - at);
    z += static_cast<char>(at + n == raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = b << 16 | a;  // big-endian
  for (int shift = 24; shift >= 0; shift -= 8) z += static_cast<char>((adler >> shift) & 0xFF);
  return z;
}

}  // namespace

std::string PngBytes(const ScreenBuffer& pixels, const Palette& palette) {
  std::string rows;
  PngRows(pixels, rows);
  return IndexedPng(palette, ZlibStored(rows));
}

// The shots of a watched replay's script, as on the desktop. The page
// watches replays only, whose shots write nothing, so no file of its own is
// there to be kept from them.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette,
                  bool /*onlyOverPicture*/) {
  return WriteWholeFile(file, PngBytes(pixels, palette)).Ok();
}
