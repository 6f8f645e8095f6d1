// The command line: where the files are, and which backend runs the game.
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/game_flow.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/program.h"
#include "platform/recorder.h"
#include "platform/replay.h"
#include "platform/script_player.h"
#include "platform/text_file.h"
#include "platform/text_screen.h"
#include "platform/window.h"
#include "platform/window_icon.h"

#ifndef KIEMURA_VERSION
// Used when the build defines no version; --version prints it and a recording is started with it.
#define KIEMURA_VERSION "unknown"
#endif
// The installed levels, relative to the installed program's directory.
#ifndef KIEMURA_LEVELS_FROM_BINDIR
#define KIEMURA_LEVELS_FROM_BINDIR "../share/kiemurakilpa/levels"
#endif

namespace {

namespace fs = std::filesystem;

// The exit statuses at the end must stay in step with what Fail, StartWindow's status and main
// return.
constexpr std::string_view Usage =
    "Usage: kiemurakilpa [--dir DIR | --desktop] [--headless [--script FILE]] [--record FILE]\n"
    "                    [--replay FILE [--headless [--shots-every MS DIR]]] [--help] [--version]\n"
    "\n"
    "A worm game for one to three players on one keyboard.\n"
    "\n"
    "  --dir DIR       read and write the game's files (settings, saves, high scores,\n"
    "                  own levels) in DIR instead of the current directory\n"
    "  --desktop       as started from the desktop menu: the files are in the\n"
    "                  player's data directory, $XDG_DATA_HOME/kiemurakilpa\n"
    "                  (~/.local/share/kiemurakilpa), made when missing\n"
    "  --headless      run without a window: the screen stays in memory, the clock is\n"
    "                  virtual and the keys come from the script (no --script: an\n"
    "                  empty one, so the run ends at the game's first wait)\n"
    "  --script FILE   the key script of a headless run; implies --headless\n"
    "  --record FILE   record the run as a replay in FILE (saved at each game's\n"
    "                  start, after each attempt and at the end)\n"
    "  --replay FILE   watch a replay in the window (Esc stops, Space pauses, + and -\n"
    "                  double and halve the speed) or, with --headless, run it as\n"
    "                  fast as it goes; it plays in game files of its own, held in\n"
    "                  memory: the game directory is never read or changed\n"
    "  --shots-every MS DIR  with --headless --replay: the screen as a PNG every MS\n"
    "                  milliseconds of game time, DIR/shot-000001.png and on\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Keys of the window: Pause pauses, PrintScreen saves the screen as\n"
    "kiemurakilpa-NNNN.png in the game directory, Alt+Enter or F11 switches full\n"
    "screen.\n"
    "\n"
    "Exit status: 0 when the players quit (closing the window, SIGINT and SIGTERM\n"
    "quit too), 1 when the window cannot be opened or is lost, 2 for a bad command\n"
    "line, script or replay or without a display, 3 when a headless run's script\n"
    "or replay has ended.\n";

// What the command line asked for. An empty optional means the option was not given, which is how
// Parse finds options that clash and main picks its defaults.
struct Options {
  std::optional<fs::path> dir;
  bool desktop = false;
  bool headless = false;
  std::optional<fs::path> script;
  std::optional<fs::path> record;
  std::optional<fs::path> replay;
  // Never 0 once set, as Parse refuses that; shotsDir has a meaning only together with it.
  std::optional<unsigned> shotsEvery;
  fs::path shotsDir;
  bool help = false;
  bool version = false;
};

// Returns the status for a bad command line, so that main can report and leave in one statement.
int Fail(const std::string& reason) {
  std::fprintf(stderr, "kiemurakilpa: %s (try --help)\n", reason.c_str());
  return 2;
}

// The options, or a reason.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  // Options are taken from left to right, and a repeated one overwrites its earlier value. Clashes
  // are looked for only after the loop, so the order of the options makes no difference to them.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> value;
    // Splits at the first equals sign: --dir=a=b becomes --dir with the value a=b. A word without
    // the two dashes is left whole.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    // Prefers the value after the equals sign; otherwise it moves i on, so the loop does not read
    // the value as an option. The next word is taken whatever it looks like: --dir --headless
    // names a directory called --headless.
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--dir" || arg == "--script" || arg == "--record" || arg == "--replay") {
      const auto v = takeValue();
      if (!v || v->empty()) return arg + " needs an argument";
      auto& target = arg == "--dir" ? options.dir : arg == "--script" ? options.script
                   : arg == "--record" ? options.record : options.replay;
      target = fs::path(*v);
      if (arg == "--script") options.headless = true;
      continue;
    }
    if (arg == "--shots-every") {
      const auto ms = takeValue();
      // By now i stands on the last word used, so the directory is the next one in both spellings:
      // --shots-every 500 out and --shots-every=500 out.
      if (!ms || i + 1 >= argc) return "--shots-every needs milliseconds and a directory";
      unsigned every = 0;
      const auto [end, ec] = std::from_chars(ms->data(), ms->data() + ms->size(), every);
      // The whole word must be digits: from_chars stops at the m of 500ms, short of the end, and
      // takes no minus sign for an unsigned number.
      if (ec != std::errc{} || end != ms->data() + ms->size() || every == 0)
        return "--shots-every needs a number of milliseconds above 0, not \"" + *ms + "\"";
      options.shotsEvery = every;
      options.shotsDir = argv[++i];
      if (options.shotsDir.empty()) return "--shots-every needs a directory";
      continue;
    }
    // The options below are plain switches, so --headless=1 is refused rather than read as
    // --headless.
    if (value) return arg + " takes no argument";
    if (arg == "--headless") options.headless = true;
    else if (arg == "--desktop") options.desktop = true;
    else if (arg == "--help" || arg == "-h") options.help = true;
    else if (arg == "--version") options.version = true;
    else return "unknown option " + arg;
  }
  if (options.desktop && options.dir) return "--dir and --desktop name two game directories";
  if (options.replay && options.script) return "--replay and --script name two scripts";
  if (options.replay && options.record) return "a replay is not recorded again";
  // A script would have switched headless on too, but it cannot stand beside a replay, so here
  // --headless was given itself.
  if (options.shotsEvery && !(options.replay && options.headless)) return "--shots-every needs --headless --replay";
  return std::nullopt;
}

// The bundled levels: beside the executable in the build tree, under the
// installation's data directory when installed.
fs::path BundledLevels() {
  std::error_code ec;
  // The link leads to the running executable whatever the current directory is or however the
  // program was found.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  // The build tree's levels win over installed ones. With the default path, a program in /usr/bin
  // gives /usr/bin/../share/kiemurakilpa/levels, which is tidied to
  // /usr/share/kiemurakilpa/levels.
  for (const fs::path& candidate : {dir / "levels", dir / KIEMURA_LEVELS_FROM_BINDIR})
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
  // An empty path stands for no bundled levels; main passes it on without an error.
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
  // This test decides, not the error from making the directory: it passes for one that was there
  // already and fails for a plain file of that name.
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::optional<std::string> ReadScript(const fs::path& file) {
  std::error_code ec;
  // Directories and pipes are turned away before opening; a pipe with no writer would block there.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in binary, so the bytes arrive unchanged. An empty file gives an empty text, which
  // callers can tell from a file that could not be opened.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

void PrintTextScreen() {
  const std::string dump = TextScreenDump();
  std::fwrite(dump.data(), 1, dump.size(), stdout);
}

}  // namespace

// Works in a fixed order: options, directories, replay files, backend, recording, game. The
// directories can be chosen before the backend starts because building a fresh machine keeps the
// game's files.
int main(int argc, char** argv) {
  // A write past the file size limit then fails like one to a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  Options options;
  if (const auto error = Parse(argc, argv, options)) return Fail(*error);
  if (options.help) {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kiemurakilpa %s\n", KIEMURA_VERSION);
    return 0;
  }

  // Shared by the file system calls below, which report through it instead of throwing past main.
  std::error_code ec;
  if (options.dir) {
    // A directory given by name must exist already, unlike the desktop one, which is made when
    // missing.
    if (!fs::is_directory(*options.dir, ec)) return Fail("no such directory: " + options.dir->string());
    SetGameDirectory(*options.dir);
  } else if (options.desktop) {
    const auto dir = PlayerDataDirectory();
    if (!dir) return Fail("cannot make the player's data directory (is HOME set?)");
    SetGameDirectory(*dir);
  }
  SetBundledLevelDirectory(BundledLevels());

  // The text screen goes to the terminal live when there is one; otherwise
  // (and always headless) it is printed when the program ends.
  bool textLive = false;
  // Declared out here so that it lives until main returns: the window is handed a pointer to it,
  // not a copy.
  std::optional<KeyScript> replay;
  if (options.replay) {
    const auto text = ReadScript(*options.replay);
    if (!text) return Fail("cannot read the replay " + options.replay->string());
    ReplayRead read = ParseReplay(*text);
    if (!read.error.empty()) {
      // The parser's error completes this sentence, so it is printed directly and not through
      // Fail.
      std::fprintf(stderr, "kiemurakilpa: the replay %s is %s\n", options.replay->c_str(), read.error.c_str());
      return 2;
    }
    replay = std::move(read.script);
    // Switches the game to the replay's own files before a backend starts, so the run finds them
    // from its first read.
    UseReplayFiles(*replay);
  }
  if (options.headless && replay) {
    if (options.shotsEvery) {
      fs::create_directories(options.shotsDir, ec);
      if (!fs::is_directory(options.shotsDir, ec)) return Fail("cannot make the directory " + options.shotsDir.string());
      // The shots become part of the script, so they have to be in it before the headless run
      // starts.
      AddShotsEvery(*replay, *options.shotsEvery, options.shotsDir);
    }
    const fs::path startDir = fs::current_path(ec);
    // When the current directory cannot be told, a dot stands in for it.
    StartHeadless(*replay, ec ? fs::path(".") : startDir);
  } else if (options.headless) {
    // Stays empty without --script, and the run then ends at the game's first wait.
    std::string script;
    if (options.script) {
      const auto text = ReadScript(*options.script);
      if (!text) return Fail("cannot read the script " + options.script->string());
      script = *text;
    }
    const fs::path startDir = fs::current_path(ec);
    if (const auto error = StartHeadless(script, ec ? fs::path(".") : startDir); !error.empty()) return Fail(error);
  } else {
    if (const auto start = StartWindow({WindowIconPixels, WindowIconSize}, replay ? &*replay : nullptr);
        !start.error.empty()) {
      std::fprintf(stderr, "kiemurakilpa: %s\n", start.error.c_str());
      // The start brings its own status, since a missing display and a window that fails to open
      // end the program differently.
      return start.status;
    }
    // False when the output goes to a file or a pipe, which keeps escape sequences out of it. Set
    // after the window has started, because a fresh machine begins with the terminal switched off.
    textLive = isatty(STDOUT_FILENO) != 0;
    SetTextScreenToTerminal(textLive);
  }
  // Recording starts after the backend, as the recorder belongs to the machine and would go with
  // the old one when a backend builds a new one.
  if (options.record) {
    if (const std::string error = StartRecording(*options.record, KIEMURA_VERSION); !error.empty()) {
      StopWindow();
      std::fprintf(stderr, "kiemurakilpa: %s\n", error.c_str());
      return 2;
    }
  }

  // Stands when RunGame simply returns.
  int status = 0;
  try {
    RunGame();
  } catch (const ProgramExit& e) {
    status = e.code;
    // Saved before the window stops, because a recording ends at the clock's time and the clock is
    // the backend's.
    SaveRecording();
    StopWindow();
    // Headless the exit screen is always printed; from the window it went
    // to the terminal as it was drawn, and is left out without one.
    if (textLive) std::fputs("\x1b[0m\n", stdout);
    else if (options.headless) PrintTextScreen();
    // Leaves from here, so the save and stop after the try block are not done a second time.
    return status;
  } catch (const ScriptEnded&) {
    // Goes on to the save below, so a run whose script ran out still leaves its recording.
    status = 3;
  }
  SaveRecording();
  StopWindow();
  return status;
}
