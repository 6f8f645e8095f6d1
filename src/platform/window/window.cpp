#include "platform/window/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/machine/backend.h"
#include "platform/machine/escaped_bytes.h"
#include "platform/machine/game_clock.h"
#include "platform/machine/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/program.h"
#include "platform/machine/script_player.h"
#include "platform/machine/text_file.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/key_events.h"
#include "platform/window/screen_presenter.h"
#include "platform/window/shown_screen.h"
#include "platform/window/window_memory.h"
#include "platform/window/x11_display.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

// The picture is shown at most this often, on a fixed grid of frames.
constexpr Nanoseconds FramePeriod{16'666'667};
// The display's connection found empty this recently is not looked at again
// as a wait starts.
constexpr Nanoseconds RecentLook{std::chrono::milliseconds(1)};
// SDL's look, which alone sees a quit signal, is taken at least this often;
// a signal that cuts a wait's sleep short is looked for at once.
constexpr Nanoseconds SignalLook{std::chrono::milliseconds(500)};
// A shot's file name stays in the title this long.
constexpr Nanoseconds ShotNameTime{std::chrono::seconds(2)};

constexpr std::string_view NoDisplay =
    "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY works); "
    "run with --headless to play without one";

// When the program began (its static initialisation, after the libraries
// were loaded): KIEMURA_FIRST_FRAME=1 reports the first picture's delay.
const SteadyClock::time_point programStart = SteadyClock::now();

// ---------------------------------------------------------------- losing X

[[noreturn]] void WriteLineAndEnd(std::string_view line) {
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(1);
}

// The connection to the X server is gone: nothing of the window can be shut
// down any more, and trying to spins in Xlib. One line, and out at once.
int DisplayLost(void*) { WriteLineAndEnd("kiemurakilpa: the connection to the display was lost\n"); }

// The game's X window. A window manager may destroy it from outside: that is
// a close of the window (the game quits as it does then), not a loss, and
// the errors every request on it gets until then are no fault.
unsigned long ownXWindow = 0;
bool ownXWindowGone = false;

// Any other X protocol error ends the program in Xlib anyway; here with one
// line and without the teardown.
int WindowLost(void*, void* error) {
  if (X11ErrorOnGoneWindow(error, ownXWindow)) {
    ownXWindowGone = true;
    return 0;
  }
  WriteLineAndEnd("kiemurakilpa: the window was lost (X error)\n");
}

// What the window needs of Xlib, which SDL loads itself: the error handlers
// are replaced in the copy SDL loaded, and the connection is watched
// directly for the timed waits. Without Xlib (Wayland) none of it is there.
struct Xlib {
  int (*connectionNumber)(void*) = nullptr;
  int (*eventsQueued)(void*, int) = nullptr;
};

Xlib HookXlib() {
  Xlib x;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return x;
  using IoHandler = int (*)(void*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (auto* set = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(DisplayLost);
  if (auto* set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) set(WindowLost);
  x.connectionNumber = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XConnectionNumber"));
  x.eventsQueued = reinterpret_cast<int (*)(void*, int)>(dlsym(xlib, "XEventsQueued"));
  dlclose(xlib);  // only drops the reference dlopen took; SDL keeps it loaded
  return x;
}

// SIGHUP (the terminal closed) quits as SIGTERM does: it is passed on as
// SIGTERM, which SDL turns into a quit event. Left alone when SDL took no
// SIGTERM or SIGHUP is ignored (nohup).
void PassHangUpOn(int) { ::kill(::getpid(), SIGTERM); }

void QuitOnHangUp(bool on) {
  struct sigaction current {};
  if (on) {
    struct sigaction term {};
    if (::sigaction(SIGTERM, nullptr, &term) != 0 || term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) return;
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction hangUp {};
    hangUp.sa_handler = PassHangUpOn;
    sigemptyset(&hangUp.sa_mask);
    ::sigaction(SIGHUP, &hangUp, nullptr);
  } else if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == PassHangUpOn) {
    std::signal(SIGHUP, SIG_DFL);
  }
}

// ---------------------------------------------------------------- renderer

bool HasRenderNode() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// Without a GPU, SDL's default renderer is OpenGL on a software rasterizer:
// some 90 MB of libraries and a dozen threads to show a picture we convert
// ourselves anyway. Then no renderer is made: the picture is scaled here and
// its changed rows are put into the window, straight through Xlib on X,
// through SDL's window surface elsewhere. With a GPU (a render node) SDL's
// accelerated renderer is used, which scales a large full screen for
// nothing. A renderer named in SDL_RENDER_DRIVER is always taken.
bool UseRenderer() {
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return true;
  if (HasRenderNode()) return true;
  // SDL's window surface, when it is the output, without a renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return false;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0;
}

// Without a session bus (a bare X server, a display from another machine)
// libdbus would fork dbus-launch as SDL starts, to start a bus for the
// desktop services SDL asks of it: milliseconds before the first picture
// and a bus daemon left behind, for services this game does without (the
// screen saver is held off through X as well).
void NoBusStarted() {
  if (!EnvironmentSet("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The size and full screen the window had when it last closed, cut to the
// desktop's usable area; without one, the largest whole multiple of the
// picture that fits that area, at least 1.
WindowMemory OpeningWindow() {
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  constexpr int TitleBar = 40;  // room for a title bar and borders of the usual size
  if (const auto remembered = ReadWindowMemory(WindowMemoryFile()))
    return known ? FittedWindow(*remembered, usable.w, usable.h - TitleBar) : *remembered;
  const int multiple =
      known ? std::max(1, std::min(usable.w / ScreenWidth, (usable.h - TitleBar) / ScreenHeight)) : 1;
  return {ScreenWidth * multiple, ScreenHeight * multiple, false};
}

// ---------------------------------------------------------------- the window

// The game's clock in the steady clock's time, a replay's pace to the nanosecond.
struct WindowTiming {
  using Time = SteadyClock::time_point;
  static Time Now() { return SteadyClock::now(); }
  static constexpr bool Paced = true;
  static constexpr Time Forever = Time::max();
  static constexpr double UnitsPerMillisecond = 1e6;
  static Nanoseconds Period(unsigned milliseconds) { return std::chrono::milliseconds(milliseconds); }
  static double Units(Time from, Time to) { return static_cast<double>(Nanoseconds(to - from).count()); }
  // A nanosecond more than the whole ones: never before the moment.
  static Time After(Time now, double units) { return now + Nanoseconds(static_cast<long long>(units) + 1); }
  static std::int64_t WholeMilliseconds(Time from, Time to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  }
};

class Window final : public GameClock<Window, WindowTiming, ScriptPlayer> {
  friend class GameClock<Window, WindowTiming, ScriptPlayer>;

 public:
  WindowStart Open(const WindowIcon& icon) {
    static const bool marked = std::atexit(TellBackendProcessEnding) == 0;
    (void)marked;
    // Asked for nothing and given nothing to show on: no driver is tried, so
    // none prints its own complaint.
    if (!EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY") && !EnvironmentSet("SDL_VIDEODRIVER"))
      return {Verdict::Failed(std::string(NoDisplay)), 2};
    const bool renderer = UseRenderer();
    NoBusStarted();
    // Our handlers before SDL's too: SDL puts back the ones it found when its
    // video ends, and the last answers of the display come after that.
    (void)HookXlib();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return {Verdict::Failed(std::string(NoDisplay)), 2};
    open_ = true;
    QuitOnHangUp(true);
    // SDL falls back to drivers that show nothing; a window nobody sees
    // would run for ever.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy") {
      Close();
      return {Verdict::Failed(std::string(NoDisplay)), 2};
    }
    const WindowMemory opening = OpeningWindow();
    window_.reset(SDL_CreateWindow("Kiemurakilpa", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opening.width,
                                   opening.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) return Fail("cannot open the window: ");
    windowed_ = opening;
    if (opening.fullScreen) SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!icon.rgba.empty()) SetIcon(icon);
    if (renderer) {
      // Never SDL_RENDERER_PRESENTVSYNC: a present must not block the game.
      renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
      if (!renderer_) return Fail("cannot create a renderer: ");
      auto presenter = std::make_unique<ScreenPresenter>();
      if (Verdict started = presenter->Start(renderer_.get()); !started.Ok()) {
        Close();
        return {std::move(started), 1};
      }
      presenter_ = std::move(presenter);
    } else {
      std::unique_ptr<FrameOutput> output = driver == "x11" ? X11FrameOutput(window_.get()) : nullptr;
      if (!output) output = SdlSurfaceOutput(window_.get());
      presenter_ = std::make_unique<FramePresenter>(std::move(output));
    }
    // Smaller, the texts of the 8 x 8 font can no longer be read.
    SDL_SetWindowMinimumSize(window_.get(), LeastWindowWidth, LeastWindowHeight);
    if (driver == "x11") WatchX();
    SDL_StartTextInput();
    start_ = SteadyClock::now();
    seedBase_ = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Nothing is drawn into the window before the game's first wait shows
    // its picture, a few milliseconds from now.
    return {};
  }

  ~Window() override { Close(); }

  void Close() {
    if (!open_) return;
    open_ = false;
    Remember();
    if (exiting_) {
      if (presenter_) presenter_->Abandon();
      (void)presenter_.release();
      (void)renderer_.release();
      (void)window_.release();
      return;
    }
    QuitOnHangUp(false);
    SDL_StopTextInput();
    presenter_.reset();
    renderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Nothing else of SDL in use: its D-Bus connection goes too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // A watched replay whose game quit from its main menu keeps its last
  // picture, as one that ran out of keys does, until Esc or the window closes.
  void Stop() override {
    if (open_ && replay_ && !watchEnded_ && !exiting_) HoldLastPicture();
    Close();
  }
  // Set by exit(): the window is then left to the system, whatever ends the
  // process, since tearing SDL down from a static destructor can hang.
  void ProcessEnding() override { exiting_ = true; }

  // Plays a replay instead of the keyboard: its keys at the game's pace.
  void WatchReplay(const KeyScript& script) {
    replay_.emplace(script, ShotPlan{std::nullopt, 0, {}});  // watched: its shots write nothing
    seedBase_ = script.seed;
    ShowSpeed();
  }

  std::uint64_t SeedBase() const override { return seedBase_; }
  void UseSeedBase(std::uint64_t seed) override { seedBase_ = seed; }

  // The lobby's waits: the picture shown and the keys kept for the lobby;
  // closing the window leaves it instead of quitting a game not yet begun.
  std::optional<std::string> WaitOutsideGame(unsigned milliseconds) override {
    outside_ = std::string();
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
    for (bool look = true;;) {
      if (look) TakeEvents();
      if (quitAsked_) {
        outside_.reset();
        return std::nullopt;
      }
      const auto now = SteadyClock::now();
      ShowIfDue(now);
      TitleBackIfDue(now);
      if (now >= deadline || !outside_->empty()) break;
      auto wake = deadline;
      if (changes_.Any() || exposed_) wake = std::min(wake, nextFrame_);
      look = Sleep(wake, now);
    }
    std::string typed = std::move(*outside_);
    outside_.reset();
    return typed;
  }

 private:

  WindowStart Fail(const char* what) {
    std::string reason = what;
    reason += SDL_GetError();
    Close();
    return {Verdict::Failed(std::move(reason)), 1};
  }

  void SetIcon(const WindowIcon& icon) {
    std::unique_ptr<SDL_Surface, SdlDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon.rgba.data()), icon.size, icon.size, 32, icon.size * 4,
        SDL_PIXELFORMAT_RGBA32));
    if (surface) SDL_SetWindowIcon(window_.get(), surface.get());
  }

  // The one wait of the window: takes the events, pauses when asked, shows a
  // changed picture when its frame is due, and sleeps until the deadline, a
  // key (when waiting for one), or the next due frame. Nothing changed and
  // nothing due: the sleep has no end but an event. A signal that comes while
  // the game runs rather than waits is seen at the latest when its next wait
  // ends.
  // A lost focus pauses only the waits of play (Delay, KeyPressed); the
  // Pause key pauses any wait.
  void Wait(SteadyClock::time_point deadline, Until until, bool inPlay) {
    for (bool look = true;; ) {
      if (look) TakeEvents();
      if (watchEnded_) return;
      QuitIfAsked();  // asked while the wait slept
      HoldIfDue(inPlay);
      QuitIfAsked();  // asked while the game was held
      if (until == Until::Key && KeyCame()) {
        ShowIfDue(SteadyClock::now());
        return;
      }
      const auto now = SteadyClock::now();
      ShowIfDue(now);
      TitleBackIfDue(now);
      if (until == Until::Deadline && now >= deadline) return;
      // A changed picture wakes the wait at its frame, unless the wait ends
      // within a frame of that anyway: then it is shown as the wait ends,
      // and a step of play costs one wake-up, not two.
      auto wake = deadline;
      if ((changes_.Any() || exposed_) && (deadline == SteadyClock::time_point::max() || deadline - nextFrame_ > FramePeriod))
        wake = std::min(wake, nextFrame_);
      if (titleBack_) wake = std::min(wake, *titleBack_);
      wake = std::min(wake, SessionWake(now));
      look = Sleep(wake, now);
    }
  }

  // The X connection's descriptor, watched by the timed waits.
  void WatchX() {
    const Xlib xlib = HookXlib();
    void* display = X11DisplayOf(window_.get());
    if (display == nullptr || xlib.connectionNumber == nullptr || xlib.eventsQueued == nullptr) return;
    display_ = display;
    eventsQueued_ = xlib.eventsQueued;
    xFd_ = xlib.connectionNumber(display_);
    ownXWindow = X11WindowOf(window_.get());
    ownXWindowGone = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to see the window destroyed
  }

  // Sleeps until wake or an event; false when the time ran out and nothing
  // came, so there is nothing new to take.
  bool Sleep(SteadyClock::time_point wake, SteadyClock::time_point now) {
    if (wake == SteadyClock::time_point::max()) {
      SDL_Event event;
      if (SDL_WaitEvent(&event) != 0) Handle(event);
      return true;
    }
    if (wake <= now) return true;
    const auto left = std::chrono::duration_cast<Nanoseconds>(wake - now).count();
    if (xFd_ >= 0) {
      // The connection itself, to the nanosecond: SDL's own timed wait
      // looks at the connection many times over and counts whole
      // milliseconds. Events Xlib has read already are taken first.
      // A net session's traffic wakes the wait as well.
      constexpr int QueuedAlready = 0;
      if (eventsQueued_(display_, QueuedAlready) > 0) return true;
      const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      std::array<pollfd, 2> watched{pollfd{xFd_, POLLIN, 0}, pollfd{SessionHandle(), POLLIN, 0}};
      const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
      const int got = ppoll(watched.data(), count, &timeout, nullptr);  // data, or a signal (SDL's quit)
      if (got < 0 && errno == EINTR) lastPump_ = {};
      // Only the session's traffic: the display has nothing new to take.
      const bool woken = got < 0 || (got > 0 && watched[0].revents != 0);
      emptyLook_ = woken ? SteadyClock::time_point{} : SteadyClock::now();
      return woken;
    }
    const auto wholeMilliseconds = left / 1'000'000;
    if (wholeMilliseconds >= 1) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(wholeMilliseconds, 1'000'000))) != 0)
        Handle(event);
      return true;
    }
    // Less than a millisecond to go: the rest in one short sleep, no spinning.
    std::this_thread::sleep_until(wake);
    return true;
  }

  // One look at the display's connection, then every event it brought;
  // each further look would cost a system call for nothing. The connection
  // found empty a moment ago need not be looked at again: what came since
  // wakes the next wait's sleep at once (the end of a wait, just after its
  // sleep ran out, and the start of the next are such moments).
  void TakeEvents() {
    if (!SomethingToTake()) return;
    lastPump_ = SteadyClock::now();
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
    if (ownXWindowGone) WindowDestroyed();
    QuitIfAsked();
  }

  // Destroyed from outside: closed, once.
  void WindowDestroyed() {
    if (goneSeen_) return;
    goneSeen_ = true;
    CloseAsked();
  }

  // On X, SDL's look at the connection costs a dozen system calls; a step of
  // play needs one when nothing came: the connection has no data, Xlib and
  // SDL hold no events. A signal is seen by SDL's look only: one is taken
  // after a sleep a signal cut short, and twice a second in any case for a
  // signal that came while the game ran.
  bool SomethingToTake() {
    if (xFd_ < 0) return true;
    const auto now = SteadyClock::now();
    if (now - lastPump_ > SignalLook) return true;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0) return true;
    constexpr int QueuedAlready = 0;
    if (eventsQueued_(display_, QueuedAlready) > 0) return true;
    if (now - emptyLook_ < RecentLook) return false;
    pollfd connection{xFd_, POLLIN, 0};
    if (poll(&connection, 1, 0) != 0) return true;
    emptyLook_ = now;
    return false;
  }

  // The picture is shown when the game has drawn or the window needs it,
  // at most once a frame of the grid.
  void ShowIfDue(SteadyClock::time_point now) {
    TakeDrawn();
    if (!changes_.Any() && !exposed_) return;
    if (now < nextFrame_) return;
    Show(false);
    // The next frame on the grid after this one.
    const auto sinceStart = now - start_;
    nextFrame_ = start_ + (sinceStart / FramePeriod + 1) * FramePeriod;
  }

  // What the game drew since the last look, less what it drew as it was shown.
  void TakeDrawn() {
    if (ScreenChangesWaiting()) shown_.Add(changes_, TakeScreenChanges());
  }

  void Show(bool pauseOverlay) {
    TakeDrawn();
    presenter_->Present(changes_, pauseOverlay, exposed_);
    shown_.Shown(changes_, exposed_);
    if (!shownOnce_) {
      shownOnce_ = true;
      // The wall clock too, for a measurement from before the program was run.
      if (EnvironmentSet("KIEMURA_FIRST_FRAME"))
        std::fprintf(stderr, "kiemurakilpa: first frame %.1f ms after the start, at %lld ns\n",
                     std::chrono::duration<double, std::milli>(SteadyClock::now() - programStart).count(),
                     static_cast<long long>(std::chrono::duration_cast<Nanoseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count()));
    }
    changes_.Clear();
    exposed_ = false;
  }

  // ------------------------------------------------------------ replays

  // The replay has ended: its last picture stays, the title says so, until
  // Esc or the window closes.
  void HoldLastPicture() {
    holding_ = true;
    title_ = "Kiemurakilpa: replay ended";
    SDL_SetWindowTitle(window_.get(), "Kiemurakilpa: replay ended");
    // No key of the replay ever comes: this sleeps until an event.
    while (!watchEnded_) Wait(SteadyClock::time_point::max(), Until::Key, false);
  }

  // The replay is over: the picture held until Esc or the window closes, then the end.
  [[noreturn]] void ReplayEnded() {
    HoldLastPicture();
    ExitProgram(0);
  }

  // Esc or closing the window while a replay is watched: the watching ends,
  // at once inside the game's waits, or where the picture is held.
  void EndWatching() {
    watchEnded_ = true;
    if (!holding_) ExitProgram(0);
  }

  void SpeedShown() { ShowSpeed(); }

  void ShowSpeed() {
    title_ = "Kiemurakilpa: replay";
    if (SpeedShift() > 0) title_ += " x" + std::to_string(1 << SpeedShift());
    if (SpeedShift() < 0) title_ += " x1/" + std::to_string(1 << -SpeedShift());
    if (!titleBack_) SDL_SetWindowTitle(window_.get(), title_.c_str());
  }

  // A shot's file name in the title for a moment, then the title again.
  void ShowShotName(const std::string& name) {
    SDL_SetWindowTitle(window_.get(), ("Kiemurakilpa: " + name).c_str());
    titleBack_ = SteadyClock::now() + ShotNameTime;
  }

  void TitleBackIfDue(SteadyClock::time_point now) {
    // A net session's news: the title says it when no shot's name is shown.
    if (const std::string_view session = SessionTitle(); !session.empty() && session != sessionTitle_) {
      sessionTitle_ = session;
      title_ = "Kiemurakilpa: " + sessionTitle_;
      if (!titleBack_) SDL_SetWindowTitle(window_.get(), title_.c_str());
    }
    if (!titleBack_ || now < *titleBack_) return;
    titleBack_.reset();
    SDL_SetWindowTitle(window_.get(), title_.c_str());
  }

  // The game held in a pause: the "TAUKO" box over its screen, shown again
  // whenever the window needs it; the frames go on from the pause's end.
  void ShowHold(bool held) {
    Show(held);
    if (!held) nextFrame_ = SteadyClock::now() + FramePeriod;
  }

  // One wait for an event while held; a net session's link wakes it too,
  // and its title says who paused.
  void WaitHeld() {
    const auto now = SteadyClock::now();
    if (Sleep(SessionWake(now), now)) TakeEvents();
    TitleBackIfDue(SteadyClock::now());
    if (exposed_ && pause_.Paused()) Show(true);
  }

  bool FullScreen() const { return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

  // The size out of full screen, for the window to come back to and to open
  // at next time.
  void NoteWindowedSize() {
    if (FullScreen()) return;
    SDL_GetWindowSize(window_.get(), &windowed_.width, &windowed_.height);
  }

  // The size and full screen kept for the next run; a failed write is quiet.
  void Remember() {
    if (!window_) return;
    NoteWindowedSize();
    windowed_.fullScreen = FullScreen();
    WriteWindowMemory(WindowMemoryFile(), windowed_);
  }

  // Out of full screen the window takes its windowed size again, also when
  // it opened in full screen (where the display alone would leave it at the
  // screen's size).
  void ToggleFullScreen() {
    NoteWindowedSize();
    if (FullScreen()) {
      SDL_SetWindowFullscreen(window_.get(), 0);
      SDL_SetWindowSize(window_.get(), windowed_.width, windowed_.height);
    } else {
      SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    exposed_ = true;
  }

  // The screen as it is, kiemurakilpa-0001.png and on, in the game directory.
  void SaveScreen() {
    for (int n = 1; n <= 9999; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "kiemurakilpa-%04d.png", n);
      const std::filesystem::path file = GameDirectory() / name;
      std::error_code ec;
      if (std::filesystem::exists(file, ec) || ec) continue;
      if (WritePngShot(file, ScreenPixels(), ScreenPalette())) {
        ShowShotName(name);
      } else {
        std::fprintf(stderr, "kiemurakilpa: cannot write the screen to %s\n", EscapedBytes(file.string()).c_str());
        ShowShotName(std::string("cannot write ") + name);
      }
      return;
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        CloseAsked();
        return;
      case SDL_SYSWMEVENT:
        if (X11WindowDestroyed(event.syswm.msg, ownXWindow)) WindowDestroyed();
        return;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            NoteWindowedSize();
            exposed_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
            exposed_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            pause_.FocusLost();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            pause_.FocusBack();
            break;
          default:
            break;
        }
        return;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The renderer's copy of the screen may be gone: all of it again.
        presenter_->Invalidate();
        shown_.Forget();
        changes_ = ScreenChanges{};
        changes_.rows.set();
        changes_.palette = true;
        exposed_ = true;
        return;
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT: {
        const KeyEventResult key = keys_.Take(event);
        if (key.window == WindowKey::Pause) {
          if (event.key.repeat == 0) pause_.PauseKey();
          return;
        }
        if (key.window == WindowKey::PrintScreen) {
          if (event.key.repeat == 0) SaveScreen();
          return;
        }
        if (key.window == WindowKey::ToggleFullScreen) {
          ToggleFullScreen();
          return;
        }
        if (outside_) {
          *outside_ += key.bytes;
          return;
        }
        if (replay_) {
          ReplayKey(key.bytes);
          return;
        }
        if (pause_.Paused()) {
          if (event.type == SDL_KEYDOWN && pause_.KeyEndsPause()) keys_.DropTextOfLastKey();
          return;
        }
        Stage(key.bytes, key.repeat);
        return;
      }
      default:
        return;
    }
  }

  // The window closed (or destroyed from outside), or a quit signal.
  void CloseAsked() {
    if (replay_) {  // a replay is only watched: nothing of the game to end
      EndWatching();
      return;
    }
    // Carried out by the wait, once the events are taken.
    quitAsked_ = true;
    pause_.Release();
  }

  // Closing the window, SIGINT, SIGTERM and SIGHUP (SDL turns them into a
  // quit event) end the program as the main menu's quit does. A second request
  // while the first is being carried out is not taken.
  void QuitIfAsked() {
    if (quitAsked_ && !outside_) RequestQuit();
  }

  void RequestQuit() {
    quitAsked_ = false;
    if (quitting_) return;
    quitting_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{quitting_};
    HandleQuitRequest();
  }

  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<Presenter> presenter_;
  WindowMemory windowed_;  // the size out of full screen
  KeyTranslator keys_;
  ScreenChanges changes_;  // drawn and not shown yet
  ShownScreen shown_;
  SteadyClock::time_point start_{};
  SteadyClock::time_point nextFrame_{};
  SteadyClock::time_point lastPump_{};
  SteadyClock::time_point emptyLook_{};  // when the connection was last found without data
  std::uint64_t seedBase_ = 0;
  bool open_ = false;
  bool exposed_ = true;
  bool quitAsked_ = false, quitting_ = false;
  bool goneSeen_ = false;  // the X window's loss taken as a close
  bool holding_ = false, watchEnded_ = false;
  std::string title_ = "Kiemurakilpa";  // what the title says when no shot's name is shown
  std::optional<SteadyClock::time_point> titleBack_;
  std::string sessionTitle_;
  std::optional<std::string> outside_;  // the keys of a wait outside the game, while one runs  // the net session's part of the title, as last shown  // when a shot's name gives way to it
  bool exiting_ = false;
  bool shownOnce_ = false;
  void* display_ = nullptr;
  int (*eventsQueued_)(void*, int) = nullptr;
  int xFd_ = -1;
};

}  // namespace

WindowStart StartWindow(const WindowIcon& icon, const KeyScript* replay) {
  auto window = std::make_unique<Window>();
  auto start = window->Open(icon);
  if (!start.verdict.Ok()) return start;
  if (replay != nullptr) window->WatchReplay(*replay);
  BuildMachine(std::move(window));
  return {};
}

