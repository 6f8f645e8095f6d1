#include "app/start_backend.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "app/command_line.h"
#include "app/net_keys.h"
#include "app/net_lobby.h"
#include "platform/machine/backend.h"
#include "platform/machine/key_script.h"
#include "platform/machine/program.h"
#include "platform/machine/script_player.h"
#include "platform/net/headless_net.h"
#include "platform/net/net_game.h"
#include "platform/replay/headless.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay.h"
#include "platform/replay/start_header.h"
#include "platform/window/window.h"
#include "platform/window/window_icon.h"

namespace {

namespace fs = std::filesystem;

BackendStart Refused(std::string reason) { return {Verdict::Failed(std::move(reason) + " (try --help)"), 2}; }

// A net game's start header is a replay's.
net::StartFiles NetStartFiles(std::string_view text) {
  StartHeader read = ReadStartHeader(text);
  return {read.seed, std::move(read.files), std::move(read.verdict)};
}

// The directory the program was started in, where shots are written.
fs::path StartDirectory() {
  // With an error code, a current directory that has been deleted gives "." instead of an
  // exception.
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
    ScriptFile file = ReadScriptFile(*options.replay);
    if (!file.verdict.Ok()) return Refused("cannot take the replay: " + file.verdict.Why());
    ReplayRead read = ParseReplay(file.text);
    file = {};  // its text is no longer needed
    if (!read.verdict.Ok())
      return {Verdict::Failed("the replay " + EscapedBytes(options.replay->string()) + " is " + read.verdict.Why()), 2};
    replay = std::move(read.script);
    UseReplayFiles(*replay);
  }
  if (options.host || options.join) {
    net::NetSetup setup;
    setup.host = options.host.has_value();
    setup.port = options.host ? *options.host : options.joinPort;
    setup.joinHost = options.join.value_or("");
    setup.webSocket = options.joinWebSocket;
    setup.players = options.players;
    if (options.headless) setup.headless = net::HeadlessNetMachine;
    if (options.script) {
      ScriptFile file = ReadScriptFile(*options.script);
      if (!file.verdict.Ok()) return Refused("cannot take the script: " + file.verdict.Why());
      setup.script = ParseKeyScript(file.text);
      if (!setup.script.verdict.Ok()) return Refused(setup.script.verdict.Why());
    }
    setup.header = {StartHeaderText, NetStartFiles};
    // A guest steers with its own keys: they are read before the host's files take their place.
    if (options.join) UseOwnSteeringKeys();
    // In the window the net session becomes the window clock's key gate.
    if (!options.headless) {
      if (WindowStart start = StartWindow({WindowIconPixels, WindowIconSize}); !start.verdict.Ok())
        return {std::move(start.verdict), start.status};
      started.textLive = isatty(STDOUT_FILENO) != 0;
      SetTextScreenToTerminal(started.textLive);
      setup.lobby = ShowNetLobby;
    }
    const bool lobby = setup.lobby != nullptr;
    const net::NetStart start = net::StartNetGame(std::move(setup), version);
    if (lobby) EndNetLobby();
    if (!start.verdict.Ok()) {
      // The window says why rather than closing at once; leaving the lobby needs no word.
      if (lobby && start.status != 0) ShowNetStartFailed(start.verdict.Why());
      StopBackend();
      return {start.verdict, start.status};
    }
  } else if (options.headless && replay) {
    // The replay's own shots go where the program was started, over no file
    // but a PNG picture; those every so many milliseconds into the directory
    // given for them.
    ShotPlan shots{StartDirectory(), 0, {}, true};
    if (options.shotsEvery) {
      if (const auto count = ShotsEveryCount(replay->endTime, *options.shotsEvery); count > MostShots)
        return Refused("--shots-every " + std::to_string(*options.shotsEvery) + " would take " + std::to_string(count) +
                       " shots of the replay, more than " + std::to_string(MostShots));
      fs::create_directories(options.shotsDir, ec);
      if (!fs::is_directory(options.shotsDir, ec)) return Refused("cannot make the directory " + EscapedBytes(options.shotsDir.string()));
      shots.every = *options.shotsEvery;
      shots.everyDir = options.shotsDir;
    }
    StartHeadless(std::move(*replay), shots);
  } else if (options.headless) {
    std::string script;
    if (options.script) {
      ScriptFile file = ReadScriptFile(*options.script);
      if (!file.verdict.Ok()) return Refused("cannot take the script: " + file.verdict.Why());
      script = std::move(file.text);
    }
    if (const Verdict taken = StartHeadless(script, StartDirectory()); !taken.Ok()) return Refused(taken.Why());
  } else {
    if (WindowStart start = StartWindow({WindowIconPixels, WindowIconSize}, replay ? &*replay : nullptr);
        !start.verdict.Ok())
      return {std::move(start.verdict), start.status};
    started.textLive = isatty(STDOUT_FILENO) != 0;
    SetTextScreenToTerminal(started.textLive);
  }
  if (options.record) {
    if (const Verdict recording = StartRecording(*options.record, version); !recording.Ok()) {
      StopBackend();
      return {recording, 2};
    }
  }
  return started;
}
