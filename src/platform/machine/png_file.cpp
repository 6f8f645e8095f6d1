#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/machine/png_shot.h"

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

}  // namespace

void PngRows(const ScreenBuffer& pixels, std::string& rows) {
  rows.resize(static_cast<std::size_t>((ScreenWidth + 1) * ScreenHeight));
  char* out = rows.data();
  for (int y = 0; y < ScreenHeight; ++y) {
    *out++ = '\0';
    out = std::copy_n(reinterpret_cast<const char*>(pixels.data()) + static_cast<std::size_t>(y) * ScreenWidth, ScreenWidth, out);
  }
}

std::string IndexedPng(const Palette& palette, std::string_view zlibRows) {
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
  Chunk(png, "IDAT", zlibRows);
  Chunk(png, "IEND", {});
  return png;
}
