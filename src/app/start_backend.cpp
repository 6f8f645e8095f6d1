#include "app/start_backend.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/command_line.h"
#include "platform/machine/backend.h"
#include "platform/replay/headless.h"
#include "platform/replay/key_script.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay.h"
#include "platform/replay/script_player.h"
#include "platform/window/window.h"
#include "platform/window/window_icon.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadScript(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

BackendStart Refused(std::string reason) { return {std::move(reason) + " (try --help)", 2}; }

// The directory the program was started in, where shots are written.
fs::path StartDirectory() {
  std::error_code ec;
  const fs::path dir = fs::current_path(ec);
  return ec ? fs::path(".") : dir;
}

}  // namespace

BackendStart StartBackend(const Options& options, std::string_view version) {
  std::error_code ec;
  BackendStart started;
  std::optional<KeyScript> replay;
  if (options.replay) {
    const auto text = ReadScript(*options.replay);
    if (!text) return Refused("cannot read the replay " + options.replay->string());
    ReplayRead read = ParseReplay(*text);
    if (!read.error.empty()) return {"the replay " + options.replay->string() + " is " + read.error, 2};
    replay = std::move(read.script);
    UseReplayFiles(*replay);
  }
  if (options.headless && replay) {
    if (options.shotsEvery) {
      fs::create_directories(options.shotsDir, ec);
      if (!fs::is_directory(options.shotsDir, ec)) return Refused("cannot make the directory " + options.shotsDir.string());
      AddShotsEvery(*replay, *options.shotsEvery, options.shotsDir);
    }
    StartHeadless(*replay, StartDirectory());
  } else if (options.headless) {
    std::string script;
    if (options.script) {
      const auto text = ReadScript(*options.script);
      if (!text) return Refused("cannot read the script " + options.script->string());
      script = *text;
    }
    if (const auto error = StartHeadless(script, StartDirectory()); !error.empty()) return Refused(error);
  } else {
    if (const auto start = StartWindow({WindowIconPixels, WindowIconSize}, replay ? &*replay : nullptr);
        !start.error.empty())
      return {start.error, start.status};
    started.textLive = isatty(STDOUT_FILENO) != 0;
    SetTextScreenToTerminal(started.textLive);
  }
  if (options.record) {
    if (std::string error = StartRecording(*options.record, version); !error.empty()) {
      StopWindow();
      return {std::move(error), 2};
    }
  }
  return started;
}
