/*
 * Checks the conversion between UTF-8 text and CP437 bytes in both directions: a table pins chosen
 * texts to their bytes, and a loop takes each byte but 0 to Unicode and back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/cp437.h"

namespace {

using namespace std::string_literals;

TEST(Cp437, GameTextsBecomeTheirBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"PÄÄSIT", "P\x8e\x8eSIT"},
      {"äöåÄÖÅ", "\x84\x94\x86\x8e\x99\x8f"},
      {"éü", "\x82\x81"},
      {"╔═╗║╚╝", "\xc9\xcd\xbb\xba\xc8\xbc"},
      {"░▒▓█■", "\xb0\xb1\xb2\xdb\xfe"},
      {"↑↓→←", "\x18\x19\x1a\x1b"},
      {"☺⌂", "\x01\x7f"},
      {"\xc2\xa0", "\xff"},
      {"a\r\nb", "a\r\nb"},       // control characters stand for themselves
      {"€ ✓", "? ?"},             // no CP437 byte
      {"a\xff" "b", "a?b"},       // not UTF-8
      {"\xc3", "?"},              // cut short
      {"\xc0\xae", "??"},         // overlong
      {"\xed\xa0\x80", "???"},    // a surrogate
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.utf8);
    EXPECT_EQ(Cp437(tc.utf8), tc.bytes);
  }
}

TEST(Cp437, EveryByteGoesToUnicodeAndBack) {
  // Byte 0 is left out: it turns into a space, as the text below expects, and would come back as
  // 0x20.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp437(Utf8FromCp437(byte)), byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode[static_cast<std::size_t>(b)]), static_cast<unsigned char>(b));
  }
  // The s suffix keeps the leading zero byte; as a plain C string the literal would end there.
  EXPECT_EQ(Utf8FromCp437("\x00\x01\x84\xc9\xff"s), " ☺ä╔\u00a0");
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
}

}  // namespace
