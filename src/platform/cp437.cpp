/*
 * Passes text through unconverted: the table is all zeros and no character maps back.
 */
#include "platform/cp437.h"

const std::array<char32_t, 256> Cp437ToUnicode{};
std::optional<unsigned char> UnicodeToCp437(char32_t) { return std::nullopt; }
std::string Cp437(std::string_view utf8) { return std::string(utf8); }
std::string Utf8FromCp437(std::string_view bytes) { return std::string(bytes); }
