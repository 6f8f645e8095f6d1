// The program of the web page: the game directory and the replays are kept
// in the browser's storage (mounted by the page before the start), the
// bundled levels are packed with the page. Every game is recorded; a replay
// dropped on the page is watched instead.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/net_keys.h"
#include "app/net_lobby.h"
#include "core/game_flow.h"
#include "core/game_state.h"
#include "core/own_files.h"
#include "menus/settings.h"
#include "platform/browser/browser.h"
#include "platform/browser/page_bridge.h"
#include "app/browser/page_net.h"
#include "platform/machine/program.h"
#include "platform/machine/text_file.h"
#include "platform/machine/text_screen.h"
#include "platform/machine/timer.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay.h"
#include "playfield/level_files.h"
#include "platform/replay/start_header.h"

#ifndef KIEMURA_VERSION
#define KIEMURA_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

const fs::path GameDir = "/kiemura";
const fs::path LevelDir = "/levels";
const fs::path ReplayDir = "/replays";
// The replays the page keeps to offer for download, the newest ones.
constexpr std::size_t KeptReplays = 5;

bool playing = false;  // a game of the player's runs (not a replay watched)

// The name of a new replay, by the time it begins (its names sort by age);
// the oldest ones go so that, with it, KeptReplays are left.
fs::path NewReplayFile() {
  std::error_code ec;
  fs::create_directories(ReplayDir, ec);
  std::vector<fs::path> old;
  for (const auto& entry : fs::directory_iterator(ReplayDir, ec))
    if (entry.path().extension() == ".txt") old.push_back(entry.path());
  std::sort(old.begin(), old.end());
  while (old.size() >= KeptReplays) {
    fs::remove(old.front(), ec);
    old.erase(old.begin());
  }
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char name[64];
  std::strftime(name, sizeof name, "kiemurakilpa-%Y%m%d-%H%M%S.txt", &utc);
  return ReplayDir / name;
}

// A net game's start header is a replay's.
net::StartFiles NetStartFiles(std::string_view text) {
  StartHeader read = ReadStartHeader(text);
  return {read.seed, std::move(read.files), std::move(read.verdict)};
}

}  // namespace

extern "C" {

// The page is hidden or closed: the settings are written as closing the
// desktop window writes them, since a tab may be closed at any moment.
EMSCRIPTEN_KEEPALIVE void kiemura_page_hidden() {
  if (playing) SaveSettings();
}

// The recording written as it stands, for the page to offer it.
EMSCRIPTEN_KEEPALIVE void kiemura_save_recording() { SaveRecording(); }

EMSCRIPTEN_KEEPALIVE std::uint32_t kiemura_clock() { return ClockMilliseconds(); }

// The steering keys as they are bound now, the same as the pause box shows,
// for the page to show beside the game: the number of players of the chosen
// game, then each player's six key bytes in the key editor's column order
// (up, down, left, right, layer up, layer down).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kiemura_keys() {
  static std::array<std::uint8_t, 1 + 3 * 6> keys{};
  const PauseKeys now = KeysOfThePlayers();
  keys[0] = static_cast<std::uint8_t>(now.players);
  for (std::size_t p = 0; p < now.steering.size(); ++p)
    std::copy(now.steering[p].begin(), now.steering[p].end(), keys.begin() + 1 + static_cast<std::ptrdiff_t>(p * 6));
  return keys.data();
}

// The highest number of the own levels (set "o") in the game directory, by
// the game's own reading of level file names; the page adds the next one.
EMSCRIPTEN_KEEPALIVE int kiemura_highest_own_level() { return HighestLevelInGameDirectory('o'); }

// The file name own level n goes by, for the page to store a dropped level
// under; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* kiemura_own_level_file(int n) {
  static std::string name;
  name = LevelFileName(std::to_string(n), "o");
  return name.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  // emscripten starts with a umask of 0777, which would make every file the
  // game writes unreadable, to the game itself too.
  ::umask(022);
  SetOwnFileNames(IsOwnGameFile);
  SetGameDirectory(GameDir, OtherGames::NeverSeeIt);
  SetBundledLevelDirectory(LevelDir);
  std::optional<KeyScript> replay;
  const bool joining = argc == 3 && std::string(argv[1]) == "--join";
  if (argc == 3 && std::string(argv[1]) == "--replay") {
    // The desktop game's limits: a regular file, its size known before a byte is read.
    const ScriptFile file = ReadScriptFile(argv[2]);
    ReplayRead read = file.verdict.Ok() ? ParseReplay(file.text) : ReplayRead{};
    if (!file.verdict.Ok() || !read.verdict.Ok()) {
      if (!file.verdict.Ok())
        std::fprintf(stderr, "kiemurakilpa: the replay: %s\n", file.verdict.Why().c_str());
      else
        std::fprintf(stderr, "kiemurakilpa: the replay %s is %s\n", EscapedBytes(fs::path(argv[2]).filename().string()).c_str(),
                     read.verdict.Why().c_str());
      kiemura_ended(1);
      return 2;
    }
    replay = std::move(read.script);
    UseReplayFiles(*replay);
  }
  if (joining) {
    // A guest steers with its own keys: they are read before the host's files take their place.
    UseOwnSteeringKeys();
    StartBrowser();
    if (const net::NetStart start = JoinFromPage(argv[2], KIEMURA_VERSION, {StartHeaderText, NetStartFiles});
        !start.verdict.Ok()) {
      std::fprintf(stderr, "kiemurakilpa: %s\n", start.verdict.Why().c_str());
      kiemura_net_news(start.verdict.Why().c_str());
      kiemura_ended(0);
      return start.status;
    }
  } else {
    StartBrowser(replay ? &*replay : nullptr);
  }
  if (!replay) {
    if (const Verdict recording = StartRecording(NewReplayFile(), KIEMURA_VERSION); !recording.Ok())
      std::fprintf(stderr, "kiemurakilpa: %s\n", recording.Why().c_str());
    // A guest plays in the host's files, held in memory: nothing to store.
    playing = !joining;
  }
  int status = 0;
  bool exitScreen = !replay;
  try {
    RunGame();
  } catch (const ProgramExit& e) {
    status = e.code;
  } catch (const net::NetGameEnded& e) {
    // The host left, the link was lost or the machines disagreed: said on
    // the page and over the last picture, which stays.
    std::fprintf(stderr, "kiemurakilpa: %s\n", e.message.c_str());
    kiemura_net_news(e.message.c_str());
    DrawNetGameEnd(e.message, OwnGameHint);
    exitScreen = false;
    status = net::NetEndStatus;
  }
  playing = false;
  SaveRecording();
  net::StopNetGame();
  if (exitScreen) ShowTextScreenOnPage();
  kiemura_ended(replay ? 1 : 0);
  return status;
}
