#include "platform/machine/escaped_bytes.h"

std::string EscapedBytes(std::string_view bytes) {
  constexpr std::string_view hexDigits = "0123456789abcdef";
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool last = i + 1 == bytes.size();
    if (b == '\\') {
      line += "\\\\";
    } else if (b == '\r') {
      line += "\\r";
    } else if (b > ' ' && b < 0x7F) {
      line += static_cast<char>(b);
    } else if (b == ' ' && !last) {
      line += ' ';  // a blank at the end would not survive an editor
    } else {
      line += "\\x";
      line += hexDigits[b >> 4];
      line += hexDigits[b & 15];
    }
  }
  return line;
}
