// Conversion between UTF-8 and code page 437.
#include "platform/machine/cp437.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/machine/cp437_table.h"

const std::array<char32_t, 256> Cp437ToUnicode = Cp437Unicode;

namespace {

// Unicode to CP437, sorted by character for a binary search. The control
// characters stand for themselves (a text may hold CR LF), and the PC glyphs
// of 0x01..0x1F and 0x7F lead to the same bytes; a few look-alikes that
// keyboards and editors produce are taken too.
using Entry = std::pair<char32_t, unsigned char>;

std::array<Entry, 256 + 32 + 3> BuildReverse() {
  std::array<Entry, 256 + 32 + 3> table{};
  std::size_t n = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 32 || b == 0x7F) continue;
    table[n++] = {Cp437Unicode[b], static_cast<unsigned char>(b)};
  }
  for (unsigned b = 1; b < 32; ++b) table[n++] = {Cp437Unicode[b], static_cast<unsigned char>(b)};
  table[n++] = {Cp437Unicode[0x7F], 0x7F};
  for (unsigned b = 0; b < 32; ++b) table[n++] = {b, static_cast<unsigned char>(b)};
  table[n++] = {0x7F, 0x7F};
  table[n++] = {0x03B2, 0xE1};  // beta for the sharp s
  table[n++] = {0x03BC, 0xE6};  // mu for the micro sign
  table[n++] = {0x2126, 0xEA};  // ohm sign for omega
  std::sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n));
  return table;
}

const auto Reverse = BuildReverse();

}  // namespace

std::optional<unsigned char> UnicodeToCp437(char32_t c) {
  const auto it = std::lower_bound(Reverse.begin(), Reverse.end(), c,
                                   [](const Entry& e, char32_t key) { return e.first < key; });
  if (it == Reverse.end() || it->first != c) return std::nullopt;
  return it->second;
}

std::optional<std::u32string> DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and characters past U+10FFFF are not UTF-8.
    static constexpr std::array<char32_t, 4> smallest{0, 0x80, 0x800, 0x10000};
    if (c < smallest[static_cast<std::size_t>(extra)] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      return std::nullopt;
    out += c;
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Cp437(std::string_view utf8) {
  std::string out;
  const auto text = DecodeUtf8(utf8);
  if (!text) {
    // Not UTF-8: each byte that is not plain ASCII becomes '?'.
    for (const char b : utf8) out += static_cast<unsigned char>(b) < 0x80 ? b : '?';
    return out;
  }
  for (const char32_t c : *text) out += static_cast<char>(UnicodeToCp437(c).value_or('?'));
  return out;
}

std::string Utf8FromCp437(std::string_view bytes) {
  std::string out;
  for (const char b : bytes) {
    const char32_t c = Cp437Unicode[static_cast<unsigned char>(b)];
    out += EncodeUtf8(c == 0 ? U' ' : c);
  }
  return out;
}
