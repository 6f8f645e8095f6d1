// The window backend itself, on a real display. Run by the Window.* CTest
// entry under a virtual X display; skipped anywhere else, so a test run on a
// desktop opens no windows. Events a player would cause are pushed into
// SDL's queue, some from a second thread while the game waits.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/escaped_bytes.h"
#include "platform/machine/graphics.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/pause_overlay.h"
#include "platform/machine/program.h"
#include "platform/machine/text_file.h"
#include "platform/machine/timer.h"
#include "platform/replay/replay.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/window.h"
#include "platform/window/window_memory.h"
#include "platform/window/x11_display.h"
#include "support/game_files.h"
#include "support/png_reader.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void PushKey(SDL_Keycode sym, const char* text = nullptr) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
  if (text != nullptr) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
    SDL_PushEvent(&t);
  }
}

void PushWindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  SDL_PushEvent(&e);
}

// Voluntary context switches of the calling thread: each sleep that ended.
long WakeUps() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  return -1;
}

double Milliseconds(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The game's window: the one SDL window there is.
SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 10000; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KIEMURA_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "only under the virtual X display";
    // The window's size is remembered in a config directory of the test's
    // own, never the player's.
    config_ = std::filesystem::temp_directory_path() / ("kiemura-config-" + std::to_string(::getpid()));
    std::filesystem::remove_all(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    const WindowStart start = StartWindow();
    ASSERT_EQ(start.verdict.Why(), "");
  }
  void TearDown() override {
    if (helper_.joinable()) helper_.join();
    SetQuitHandler(nullptr);
    StopBackend();
    std::filesystem::remove_all(config_);
  }
  std::filesystem::path MemoryFile() const { return config_ / "kiemurakilpa" / "window.cfg"; }
  // Runs the events on a second thread while the test waits in the game's calls.
  template <typename F>
  void Meanwhile(F f) {
    helper_ = std::thread(f);
  }

  std::thread helper_;
  std::filesystem::path config_;
};

// Speed 0 is "no wait": a Delay(0) takes the events and never sleeps.
TEST_F(RealWindow, DelayZeroNeverSleeps) {
  const auto begin = SteadyClock::now();
  for (int i = 0; i < 2000; ++i) Delay(0);
  EXPECT_LT(SteadyClock::now() - begin, milliseconds(200));
}

// The steps of Speed 1 (15 ms) keep their period on a fixed grid although
// each step draws, and no wait is cut short.
TEST_F(RealWindow, StepsKeepTheirPeriod) {
  std::vector<double> periods;
  auto last = SteadyClock::now();
  for (int step = 0; step < 120; ++step) {
    SetColor(step % 16);
    for (int y = 0; y < 40; ++y) Line(0, y, ScreenWidth - 1, y);  // a step's drawing, and more
    Delay(15);
    const auto now = SteadyClock::now();
    if (step > 0) periods.push_back(Milliseconds(now - last));
    last = now;
  }
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  const double median = periods[periods.size() / 2];
  EXPECT_NEAR(median, 15.0, 0.5);

  // Off the grid (after a longer pause) a wait is as long as asked, never less.
  std::this_thread::sleep_for(milliseconds(40));
  const auto begin = SteadyClock::now();
  Delay(7);
  EXPECT_GE(Milliseconds(SteadyClock::now() - begin), 7.0);
}

// The game's clock is the sum of its waits, whatever the real time: a
// Delay adds its length (Delay(0) one millisecond), a key wait the time it
// waited. A key typed while the game only looks (KeyPressed) comes to it
// when a wait next moves the clock, so all looks at one time agree.
TEST_F(RealWindow, TheClockIsTheSumOfTheGamesWaits) {
  const std::uint32_t start = ClockMilliseconds();
  for (int i = 0; i < 3; ++i) Delay(40);
  Delay(0);
  std::this_thread::sleep_for(milliseconds(60));  // the game drawing: no time of its own
  EXPECT_EQ(ClockMilliseconds() - start, 121u);

  PushKey(SDLK_a, "a");
  EXPECT_FALSE(KeyPressed()) << "typed during a look: not yet";
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(ClockMilliseconds() - start, 121u);
  Delay(10);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ClockMilliseconds() - start, 131u) << "a key waiting is taken without time";

  Meanwhile([] {
    std::this_thread::sleep_for(milliseconds(300));
    PushKey(SDLK_b, "b");
  });
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_NEAR(static_cast<double>(ClockMilliseconds() - start), 131.0 + 300.0, 60.0);
}

// The server's events that come while a frame is written are read by that
// write's own look at the connection: they must end in Xlib's queue, which
// the wait looks at, not stay unseen in the library below it until some
// later event (a key pressed just then was taken only when it was let go).
TEST_F(RealWindow, EventsReadWithAFramesWriteAreLeftWhereTheWaitSeesThem) {
  Delay(50);  // the first picture is shown, what came is taken
  void* display = X11DisplayOf(TheWindow());
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(display, nullptr);
  ASSERT_NE(xlib, nullptr);
  const auto connectionNumber = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XConnectionNumber"));
  const auto eventsQueued = reinterpret_cast<int (*)(void*, int)>(dlsym(xlib, "XEventsQueued"));
  dlclose(xlib);
  ASSERT_TRUE(connectionNumber != nullptr && eventsQueued != nullptr);
  const std::unique_ptr<FrameOutput> output = X11FrameOutput(TheWindow());
  ASSERT_NE(output, nullptr);
  int width = 0, height = 0;
  output->Size(width, height);
  ScaledFrame frame;
  frame.Resize(width, height);
  frame.Draw({}, true);
  output->Put(frame, {RowBand{0, 1, 0, 8}});  // its segment made, with the round trips that takes
  Delay(50);
  constexpr int QueuedAlready = 0;
  ASSERT_EQ(eventsQueued(display, QueuedAlready), 0);
  // A new title: the server tells the window of its changed properties.
  SDL_SetWindowTitle(TheWindow(), "Kiemurakilpa: events");
  pollfd connection{connectionNumber(display), POLLIN, 0};
  ASSERT_EQ(poll(&connection, 1, 2000), 1) << "the server's events are on their way";
  output->Put(frame, {RowBand{0, 1, 0, 8}});
  EXPECT_EQ(poll(&connection, 1, 0), 0) << "the write read them";
  EXPECT_GT(eventsQueued(display, QueuedAlready), 0) << "and they wait where the wait looks";
}

// A menu waiting for a key sleeps until the key comes: no wake-ups between.
TEST_F(RealWindow, AnIdleReadKeySleepsWithoutWakeUps) {
  Delay(50);  // the first picture is shown
  Meanwhile([] {
    std::this_thread::sleep_for(milliseconds(1500));
    PushKey(SDLK_RETURN);
  });
  const long before = WakeUps();
  EXPECT_EQ(ReadKey(), Key::Enter);
  const long wakeUps = WakeUps() - before;
  EXPECT_LE(wakeUps, 3) << "woke " << wakeUps << " times in 1.5 s";
}

// Pause holds the game inside its wait until Pause again; the game's screen
// is not touched and the Pause key is never typed.
TEST_F(RealWindow, PauseHoldsTheWaitAndLeavesTheScreen) {
  SetColor(14);
  Line(0, 300, 799, 300);
  const ScreenBuffer before = ScreenPixels();
  // The first Pause is queued before the wait, so a helper thread started
  // late on a busy machine cannot let the wait end unpaused.
  const auto begin = SteadyClock::now();
  PushKey(SDLK_PAUSE);
  Meanwhile([] {
    std::this_thread::sleep_for(milliseconds(400));
    PushKey(SDLK_PAUSE);
  });
  Delay(10);
  EXPECT_GE(SteadyClock::now() - begin, milliseconds(350));
  EXPECT_TRUE(ScreenPixels() == before);
  EXPECT_FALSE(KeyPressed());
}

// The pause box lists the keys of what is on the window: the players' keys
// in a game, the watcher's in a watched replay.
TEST_F(RealWindow, APausedReplayShowsTheWatchersKeys) {
  const std::vector<std::uint8_t> game = MakePauseOverlay().pixels;
  EXPECT_EQ(game, DrawPauseOverlay(CurrentPauseKeys(), ScreenPalette()).pixels);
  StopBackend();
  const KeyScript replay = ParseKeyScript("wait 60000\n");
  ASSERT_EQ(StartWindow({}, &replay).verdict.Why(), "");
  const std::vector<std::uint8_t> watched = MakePauseOverlay().pixels;
  EXPECT_EQ(watched, DrawReplayPauseOverlay(ScreenPalette()).pixels);
  EXPECT_NE(watched, game);
  PushKey(SDLK_ESCAPE);  // the watching ends, so the window need not hold its last picture
  StopBackend();
}

// Losing the focus during play pauses it; a key after the focus is back
// goes on, and that key is not given to the game.
TEST_F(RealWindow, LosingTheFocusPausesPlayUntilAKey) {
  Delay(20);  // whatever focus events the display sent at the start are taken
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Meanwhile([] {
    std::this_thread::sleep_for(milliseconds(200));
    PushKey(SDLK_a, "a");  // while away: no effect
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    std::this_thread::sleep_for(milliseconds(200));
    PushKey(SDLK_b, "b");
  });
  const auto begin = SteadyClock::now();
  EXPECT_FALSE(KeyPressed());  // the pause is taken inside this wait
  EXPECT_GE(SteadyClock::now() - begin, milliseconds(350));
  helper_.join();
  PushKey(SDLK_c, "c");
  EXPECT_EQ(ReadKey(), 'c');  // "b" ended the pause and was not typed
  EXPECT_FALSE(KeyPressed());
}

// PrintScreen saves the screen as an indexed PNG in the game directory under
// the next free number, is never given to the game, and the title shows the
// shot's name for two seconds.
TEST_F(RealWindow, PrintScreenSavesNumberedIndexedShots) {
  TempGameDir dir;
  dir.Write("kiemurakilpa-0001.png", "taken before");
  PutPixel(3, 4, 77);
  SetRGBPalette(77, 63, 0, 0);
  PushKey(SDLK_PRINTSCREEN);
  EXPECT_FALSE(KeyPressed());
  PushKey(SDLK_PRINTSCREEN);
  Delay(1);
  EXPECT_EQ(dir.Read("kiemurakilpa-0001.png"), "taken before");
  for (const char* name : {"kiemurakilpa-0002.png", "kiemurakilpa-0003.png"}) {
    SCOPED_TRACE(name);
    const PngImage image = ReadPng(dir.Path() / name);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.At(3, 4), 77);
    EXPECT_EQ(image.palette[77].red, 255);
  }
  EXPECT_FALSE(KeyPressed());
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Kiemurakilpa: kiemurakilpa-0003.png") << "the last shot's name, for a moment";
  Delay(2100);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Kiemurakilpa");
}

// A shot that cannot be written (its directory is gone) is said on stderr,
// the directory's name escaped.
TEST_F(RealWindow, AShotThatCannotBeWrittenIsNamedInOnePrintableLine) {
  TempGameDir dir;
  SetGameDirectory(dir.Path() / "gone\x1b[2J\n");
  testing::internal::CaptureStderr();
  PushKey(SDLK_PRINTSCREEN);
  Delay(1);
  const std::string err = testing::internal::GetCapturedStderr();
  SetGameDirectory(dir.Path());
  EXPECT_NE(err.find("cannot write the screen to " + EscapedBytes((dir.Path() / "gone\x1b[2J\n").string()) +
                     "/kiemurakilpa-0001.png\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

// Smaller than half the screen's size the 8 x 8 font cannot be read.
TEST_F(RealWindow, IsNeverSmallerThanHalfTheScreen) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowMinimumSize(window, &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
}

// The window opens at the size and in the full screen it had when it last
// closed; a damaged or foreign file is passed over, and a size larger than
// the screen (1280 x 1024 here) is cut to it.
TEST_F(RealWindow, RemembersItsSizeAndFullScreenBetweenRuns) {
  const auto size = [] {
    std::pair<int, int> wh;
    SDL_GetWindowSize(TheWindow(), &wh.first, &wh.second);
    return wh;
  };
  const auto reopen = [] {
    StopBackend();
    ASSERT_EQ(StartWindow().verdict.Why(), "");
    Delay(50);
  };
  EXPECT_EQ(size(), std::make_pair(800, 600)) << "first the largest whole multiple that fits";
  SDL_SetWindowSize(TheWindow(), 1000, 700);
  Delay(100);
  reopen();
  EXPECT_EQ(ReadWindowMemory(MemoryFile()), (WindowMemory{1000, 700, false}));
  EXPECT_EQ(size(), std::make_pair(1000, 700));

  PushKey(SDLK_F11);
  Delay(100);
  reopen();
  EXPECT_EQ(ReadWindowMemory(MemoryFile()), (WindowMemory{1000, 700, true}));
  EXPECT_NE(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u) << "full screen again";
  PushKey(SDLK_F11);
  Delay(100);
  EXPECT_EQ(size(), std::make_pair(1000, 700)) << "and out of it at the remembered size";
  reopen();
  EXPECT_EQ(ReadWindowMemory(MemoryFile()), (WindowMemory{1000, 700, false}));

  const std::vector<std::pair<const char*, std::string>> passedOver{
      {"damaged", "kiemurakilpa window 1\nwidth 1000\nhei"},
      {"foreign", "[window]\nwidth=1000\nheight=700\n"},
      {"a size no window has", "kiemurakilpa window 1\nwidth 10\nheight 700\nfullscreen 0\n"},
  };
  for (const auto& [what, text] : passedOver) {
    SCOPED_TRACE(what);
    StopBackend();
    std::ofstream(MemoryFile(), std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(StartWindow().verdict.Why(), "");
    EXPECT_EQ(size(), std::make_pair(800, 600));
    EXPECT_EQ(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  }

  StopBackend();
  ASSERT_TRUE(WriteWindowMemory(MemoryFile(), {3000, 2000, false}));
  ASSERT_EQ(StartWindow().verdict.Why(), "");
  const auto [width, height] = size();
  EXPECT_LE(width, 1280);
  EXPECT_LE(height, 1024 - 40);
  EXPECT_GE(width, 1000) << "fitted, not thrown away";
}

struct QuitCalled {};
int quitCalls = 0;
void CountQuit() {
  ++quitCalls;
  throw QuitCalled{};
}

// Closing the window and SIGTERM / SIGINT / SIGHUP reach the game's quit handler from
// inside whichever wait the game is in.
TEST_F(RealWindow, CloseAndSignalsCallTheQuitHandlerInsideTheWait) {
  SetQuitHandler(CountQuit);
  quitCalls = 0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_THROW(Delay(5), QuitCalled);
  EXPECT_EQ(quitCalls, 1);

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Meanwhile([signal] {
      std::this_thread::sleep_for(milliseconds(200));
      ::kill(::getpid(), signal);
    });
    EXPECT_THROW(ReadKey(), QuitCalled);
    helper_.join();
  }
  EXPECT_EQ(quitCalls, 4);
  // A timed wait of play too, its sleep cut short by the signal.
  const pthread_t game = ::pthread_self();
  Meanwhile([game] {
    std::this_thread::sleep_for(milliseconds(200));
    ::pthread_kill(game, SIGTERM);
  });
  const auto begin = SteadyClock::now();
  EXPECT_THROW(Delay(10000), QuitCalled);
  EXPECT_LT(SteadyClock::now() - begin, milliseconds(5000)) << "the quit came as the signal did, not at the wait's end";
  helper_.join();
  EXPECT_EQ(quitCalls, 5);
}

// A write waiting for the game directory's lock, which another program
// holds, ends its wait when a quit signal comes: the game quits at once, and
// what it was to write is kept, never written past the lock.
TEST_F(RealWindow, AQuitSignalEndsTheWaitForTheGameDirectorysLock) {
  TempGameDir dir;
  HeldDirectoryLock held(dir.Path());
  ASSERT_TRUE(held.Held());
  SetQuitHandler(CountQuit);
  quitCalls = 0;
  const pthread_t game = ::pthread_self();
  Meanwhile([game] {
    std::this_thread::sleep_for(milliseconds(300));
    ::pthread_kill(game, SIGTERM);
  });
  ::testing::internal::CaptureStderr();
  const auto begin = SteadyClock::now();
  TextFile file;
  ASSERT_TRUE(file.Create("setup.cfg"));
  file.Write("x");
  EXPECT_TRUE(file.Close().Ok());
  EXPECT_LT(SteadyClock::now() - begin, milliseconds(1500)) << "ended by the signal, not by the wait's end";
  helper_.join();
  EXPECT_THROW(Delay(5), QuitCalled);
  EXPECT_EQ(quitCalls, 1);
  // The quit's writes do not wait again.
  const auto quit = SteadyClock::now();
  WriteKeptFiles();
  EXPECT_LT(SteadyClock::now() - quit, milliseconds(500));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("not written: setup.cfg"), std::string::npos) << errors;
  EXPECT_FALSE(dir.Has("setup.cfg"));
}

}  // namespace
