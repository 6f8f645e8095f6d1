// A throw-away game directory for level files, with an empty bundled level
// directory beside it, so only the files a test writes are found.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/text_file.h"

class LevelDir {
 public:
  LevelDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiemura-levels-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::filesystem::create_directory(root_ / "game");
    std::filesystem::create_directory(root_ / "bundled");
    SetGameDirectory(root_ / "game");
    SetBundledLevelDirectory(root_ / "bundled");
  }
  ~LevelDir() {
    SetGameDirectory(".");
    SetBundledLevelDirectory({});
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  LevelDir(const LevelDir&) = delete;
  LevelDir& operator=(const LevelDir&) = delete;

  // Writes one value a line, with CR LF line ends.
  void Write(std::string_view name, const std::vector<std::string>& lines) const { WriteTo(root_ / "game", name, lines); }
  void WriteBundled(std::string_view name, const std::vector<std::string>& lines) const {
    WriteTo(root_ / "bundled", name, lines);
  }

 private:
  static void WriteTo(const std::filesystem::path& dir, std::string_view name, const std::vector<std::string>& lines) {
    std::ofstream out(dir / std::string(name), std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
  }
  std::filesystem::path root_;
};

// A level whose cells are one run of empty cells, then the given start records.
inline std::vector<std::string> EmptyLevel(std::initializer_list<std::string> startRecords = {}) {
  std::vector<std::string> lines{"5820"};
  lines.insert(lines.end(), startRecords.begin(), startRecords.end());
  return lines;
}
