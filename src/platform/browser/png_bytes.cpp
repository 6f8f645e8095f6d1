// A PNG needs a zlib stream; stored (uncompressed) deflate blocks are a valid
// one, so no compressor is needed. A shot is some 470 KB this way.
#include "platform/browser/png_bytes.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine/png_shot.h"
#include "platform/machine/text_file.h"

namespace {

constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto Crc = CrcTable();

void PutBig32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& out, std::string_view type, std::string_view data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto feed = [&](std::string_view bytes) {
    for (const char b : bytes) crc = Crc[(crc ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (crc >> 8);
  };
  feed(type);
  feed(data);
  out += type;
  out += data;
  PutBig32(out, crc ^ 0xFFFFFFFFu);
}

// The rows, each after its filter byte 0, as a zlib stream of stored blocks.
std::string ZlibStored(const ScreenBuffer& pixels) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>((ScreenWidth + 1) * ScreenHeight));
  for (int y = 0; y < ScreenHeight; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(pixels.data()) + static_cast<std::size_t>(y) * ScreenWidth, ScreenWidth);
  }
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
  PutBig32(z, b << 16 | a);
  return z;
}

}  // namespace

std::string PngBytes(const ScreenBuffer& pixels, const Palette& palette) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBig32(header, ScreenWidth);
  PutBig32(header, ScreenHeight);
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, no filter method, no interlace
  Chunk(png, "IHDR", header);
  std::string colours;
  for (const Rgb6& c : palette) {
    colours += static_cast<char>(Component8(c.red));
    colours += static_cast<char>(Component8(c.green));
    colours += static_cast<char>(Component8(c.blue));
  }
  Chunk(png, "PLTE", colours);
  Chunk(png, "IDAT", ZlibStored(pixels));
  Chunk(png, "IEND", {});
  return png;
}

// The shots of a watched replay's script, as on the desktop. The page
// watches replays only, whose shots write nothing, so no file of its own is
// there to be kept from them.
bool WritePngShot(const std::filesystem::path& file, const ScreenBuffer& pixels, const Palette& palette,
                  bool /*onlyOverPicture*/) {
  return WriteWholeFile(file, PngBytes(pixels, palette)).Ok();
}
