#include "app/game_directory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/command_line.h"
#include "platform/machine/escaped_bytes.h"
#include "platform/machine/text_file.h"

// The installed levels, relative to the installed program's directory.
#ifndef KIEMURA_LEVELS_FROM_BINDIR
#define KIEMURA_LEVELS_FROM_BINDIR "../share/kiemurakilpa/levels"
#endif

namespace {

namespace fs = std::filesystem;

// The bundled levels: beside the executable in the build tree, under the
// installation's data directory when installed.
fs::path BundledLevels() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  for (const fs::path& candidate : {dir / "levels", dir / KIEMURA_LEVELS_FROM_BINDIR})
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
  return {};
}

// The player's data directory, as the desktop's rules name it:
// $XDG_DATA_HOME/kiemurakilpa, or ~/.local/share/kiemurakilpa when that is
// unset or not an absolute path. Made when missing; nothing when it cannot be.
std::optional<fs::path> PlayerDataDirectory() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  const fs::path dir = base / "kiemurakilpa";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

}  // namespace

Verdict ChooseGameDirectory(const Options& options) {
  std::error_code ec;
  if (options.dir) {
    if (!fs::is_directory(*options.dir, ec)) return Verdict::Failed("no such directory: " + EscapedBytes(options.dir->string()));
    SetGameDirectory(*options.dir);
  } else if (options.desktop) {
    const auto dir = PlayerDataDirectory();
    if (!dir) return Verdict::Failed("cannot make the player's data directory (is HOME set?)");
    SetGameDirectory(*dir);
  }
  SetBundledLevelDirectory(BundledLevels());
  // A replay plays in files of its own and leaves the directory as it is.
  if (!options.replay) RemoveLeftoverTemporaryFiles();
  return {};
}
