#include "platform/text_file.h"

namespace {
std::filesystem::path gameDir = ".";
std::filesystem::path bundledDir;
}  // namespace

void SetGameDirectory(const std::filesystem::path& dir) { gameDir = dir; }
const std::filesystem::path& GameDirectory() { return gameDir; }
void SetBundledLevelDirectory(const std::filesystem::path& dir) { bundledDir = dir; }

TextFile::~TextFile() { Close(); }
bool TextFile::OpenRead(std::string_view) { return false; }
bool TextFile::Create(std::string_view) { return false; }
bool TextFile::Append(std::string_view) { return false; }
void TextFile::Close() {}
std::int32_t TextFile::ReadNumber() { return 0; }
std::uint8_t TextFile::ReadByte() { return 26; }
std::string TextFile::ReadLine() { return {}; }
void TextFile::SkipLine() {}
bool TextFile::AtEnd() const { return true; }
bool TextFile::Failed() const { return true; }
void TextFile::Write(std::string_view) {}
void TextFile::WriteNumber(std::int32_t) {}
void TextFile::WriteLineEnd() {}

bool CanOpenForReading(std::string_view) { return false; }
