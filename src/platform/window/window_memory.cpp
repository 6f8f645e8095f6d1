#include "platform/window/window_memory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/machine/game_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view FirstLine = "kiemurakilpa window 1";
constexpr std::uintmax_t MostBytes = 256;
// No display is larger than this; a larger number is no size of ours.
constexpr int LargestSide = 32768;

// "NAME N" as the whole line, N a decimal number without a sign.
std::optional<int> Value(std::string_view line, std::string_view name) {
  if (!line.starts_with(name) || line.size() <= name.size() + 1 || line[name.size()] != ' ') return std::nullopt;
  const std::string_view digits = line.substr(name.size() + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' || digits.front() == '+')
    return std::nullopt;
  return value;
}

}  // namespace

fs::path WindowMemoryFile() {
  // A relative XDG_CONFIG_HOME is to be ignored, as an unset one.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return fs::path(config) / "kiemurakilpa" / "window.cfg";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return fs::path(home) / ".config" / "kiemurakilpa" / "window.cfg";
  return {};
}

std::string WindowMemoryText(const WindowMemory& memory) {
  return std::string(FirstLine) + "\nwidth " + std::to_string(memory.width) + "\nheight " +
         std::to_string(memory.height) + "\nfullscreen " + (memory.fullScreen ? "1" : "0") + "\n";
}

std::optional<WindowMemory> ParseWindowMemory(std::string_view text) {
  if (text.size() > MostBytes) return std::nullopt;
  std::array<std::string_view, 4> lines;
  for (auto& line : lines) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (!text.empty() || lines[0] != FirstLine) return std::nullopt;
  const auto width = Value(lines[1], "width"), height = Value(lines[2], "height"), full = Value(lines[3], "fullscreen");
  if (!width || !height || !full || *full > 1) return std::nullopt;
  if (*width < LeastWindowWidth || *height < LeastWindowHeight || *width > LargestSide || *height > LargestSide)
    return std::nullopt;
  return WindowMemory{*width, *height, *full == 1};
}

std::optional<WindowMemory> ReadWindowMemory(const fs::path& file) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) > MostBytes || ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return ParseWindowMemory(text);
}

bool WriteWindowMemory(const fs::path& file, const WindowMemory& memory) {
  if (file.empty()) return false;
  std::error_code ec;
  const fs::path dir = file.parent_path();
  if (!fs::is_directory(dir, ec)) {
    // The config directories are the player's alone.
    fs::create_directories(dir, ec);
    if (ec) return false;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return WriteWholeFile(file, WindowMemoryText(memory)).Ok();
}

WindowMemory FittedWindow(WindowMemory memory, int usableWidth, int usableHeight) {
  memory.width = std::max(LeastWindowWidth, std::min(memory.width, usableWidth));
  memory.height = std::max(LeastWindowHeight, std::min(memory.height, usableHeight));
  return memory;
}
