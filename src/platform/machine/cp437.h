// Code page 437: the bytes of every text the game shows and stores.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The Unicode character of each CP437 byte (0x00..0x1F as the PC glyphs).
extern const std::array<char32_t, 256> Cp437ToUnicode;

std::optional<unsigned char> UnicodeToCp437(char32_t c);
// UTF-8 text to CP437 bytes; a character with no CP437 byte becomes '?'.
std::string Cp437(std::string_view utf8);
// CP437 bytes to UTF-8, every byte as its glyph (byte 0 as a blank).
std::string Utf8FromCp437(std::string_view bytes);

// The characters of UTF-8 text; nothing when it is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(char32_t c);
