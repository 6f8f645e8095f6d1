// The window's size and full screen, remembered between runs in the player's
// config directory ($XDG_CONFIG_HOME/kiemurakilpa, ~/.config/kiemurakilpa by
// default), never in the game directory, whose files are the game's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct WindowMemory {
  int width = 0, height = 0;  // the window's size out of full screen
  bool fullScreen = false;
  friend bool operator==(const WindowMemory&, const WindowMemory&) = default;
};

// The file, or an empty path when there is no home to keep it in.
std::filesystem::path WindowMemoryFile();

// The file's text and its reading: a damaged, foreign or oversized file, or
// a size outside what a window of the game can have, reads as nothing.
std::string WindowMemoryText(const WindowMemory& memory);
std::optional<WindowMemory> ParseWindowMemory(std::string_view text);

std::optional<WindowMemory> ReadWindowMemory(const std::filesystem::path& file);
// Written whole or not at all, its directory made when missing; false on failure.
bool WriteWindowMemory(const std::filesystem::path& file, const WindowMemory& memory);

// A remembered size that no longer fits the usable area (a smaller screen
// since) is cut to it, never below the window's least size.
WindowMemory FittedWindow(WindowMemory memory, int usableWidth, int usableHeight);

// The window's least size: smaller, the 8 x 8 font can no longer be read.
inline constexpr int LeastWindowWidth = 400, LeastWindowHeight = 300;
