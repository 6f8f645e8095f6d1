// The machine the game runs on: every piece of the platform's state in one
// object, as the game's state is in one. A backend builds it fresh when it
// starts; the free functions the game calls (graphics, keyboard, timer, text
// screen) forward to it. Only the platform's rooms include this: the game and
// the program reach the machine through those functions.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/machine/backend.h"
#include "platform/machine/game_files.h"
#include "platform/machine/graphics.h"
#include "platform/machine/pcg32.h"
#include "platform/machine/run_recording.h"

// The graphics kernel: the screen, its palette and the pen.
struct GraphicsState {
  GraphicsState();  // a fresh start: screen 0, the standard VGA palette
  ScreenBuffer pixels{};
  Palette palette{};
  int colour = 15;
  int background = 0;
  int font = DefaultFont;
  int size = 1;
  int result = 0;
  ScreenChanges changes;
};

// The 80 x 25 colour text screen.
struct TextScreenState {
  static constexpr int Columns = 80, Rows = 25;
  struct Cell {
    char byte = ' ';
    std::uint8_t attribute = 0x07;
  };
  std::array<std::array<Cell, Columns>, Rows> cells{};
  int column = 1, row = 1;  // the cursor, from 1
  int foreground = 7, background = 0;
  bool terminal = false;    // mirrored to the terminal as ANSI sequences
  bool used = false;        // TextMode has been called
};

struct Machine {
  Machine(std::unique_ptr<Backend> runningBackend, std::unique_ptr<GameFiles> gameFiles)
      : backend(std::move(runningBackend)), files(std::move(gameFiles)) {}
  GraphicsState graphics;
  TextScreenState text;
  KeyBuffer keys;
  Pcg32 random;
  std::unique_ptr<Backend> backend;
  std::unique_ptr<RunRecording> recorder;  // while the run is recorded
  std::unique_ptr<GameFiles> files;        // watched by the recorder while it records
  // What closing the window and the quit signals do; nullptr: ExitProgram(0).
  void (*quitHandler)() = nullptr;
  // What such a quit finishes first (the high-scores typed so far kept).
  void (*beforeQuit)() = nullptr;
};

// Replaces the machine by a fresh one run by the given backend; the old one,
// and its backend, are gone first. The game's files stay where they were
// chosen, no longer watched by the old run's recording.
void BuildMachine(std::unique_ptr<Backend> backend);

// Starts recording the run: the recording watches the game's files too.
void StartRecordingRun(std::unique_ptr<RunRecording> recording, FileWatcher& watcher);
void StopRecordingRun();

namespace machine_detail {
extern std::unique_ptr<Machine> current;
Machine& BuildDefault();
}  // namespace machine_detail

// The machine in use; until a backend has built one, a headless machine with
// an empty script.
inline Machine& TheMachine() {
  return machine_detail::current ? *machine_detail::current : machine_detail::BuildDefault();
}
