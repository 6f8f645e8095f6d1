// The program: reads the command line, chooses the game directory, starts
// the backend and runs the game to its exit status.
#include <csignal>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/game_directory.h"
#include "app/net_lobby.h"
#include "app/start_backend.h"
#include "core/game_flow.h"
#include "core/own_files.h"
#include "platform/machine/program.h"
#include "platform/machine/run_recording.h"
#include "platform/machine/text_file.h"
#include "platform/machine/text_screen.h"
#include "platform/net/net_game.h"

#ifndef KIEMURA_VERSION
#define KIEMURA_VERSION "unknown"
#endif

namespace {

int Fail(const std::string& reason) {
  std::fprintf(stderr, "kiemurakilpa: %s (try --help)\n", reason.c_str());
  return 2;
}

void PrintTextScreen() {
  const std::string dump = TextScreenDump();
  std::fwrite(dump.data(), 1, dump.size(), stdout);
}

// Runs the game until it ends: 0 or another status of the game's own quit,
// 3 when a headless script has run out, 4 when a net game ended under it.
int RunToExit(const Options& options, bool textLive) {
  int status = 3;
  bool quit = false;
  try {
    RunGame();
  } catch (const ProgramExit& e) {
    status = e.code;
    quit = true;
  } catch (const ScriptEnded&) {
  } catch (const net::NetGameEnded& e) {
    std::fprintf(stderr, "kiemurakilpa: %s\n", e.message.c_str());
    status = net::NetEndStatus;
    if (!options.headless) ShowNetGameEnd(e.message);
  }
  WriteKeptFiles();
  SaveRecording();
  net::StopNetGame();
  StopBackend();
  if (quit) {
    // Headless the exit screen is always printed; from the window it went
    // to the terminal as it was drawn, and is left out without one.
    if (textLive) std::fputs("\x1b[0m\n", stdout);
    else if (options.headless) PrintTextScreen();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit then fails like one to a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  // The names of the game's files, for what a recording may list.
  SetOwnFileNames(IsOwnGameFile);
  Options options;
  if (const Verdict parsed = ParseCommandLine(argc, argv, options); !parsed.Ok()) return Fail(parsed.Why());
  if (options.help) {
    std::fwrite(Usage.data(), 1, Usage.size(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kiemurakilpa %s\n", KIEMURA_VERSION);
    return 0;
  }
  if (const Verdict chosen = ChooseGameDirectory(options); !chosen.Ok()) return Fail(chosen.Why());
  const BackendStart started = StartBackend(options, KIEMURA_VERSION);
  if (!started.verdict.Ok()) {
    std::fprintf(stderr, "kiemurakilpa: %s\n", started.verdict.Why().c_str());
    return started.status;
  }
  return RunToExit(options, started.textLive);
}
