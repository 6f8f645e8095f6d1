#include "platform/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/png_shot.h"
#include "platform/program.h"
#include "platform/window_scale.h"

namespace {

// The picture is shown at most this often; a wait in between only sleeps.
constexpr std::uint64_t FrameMilliseconds = 16;
// Like the PC's buffer, a key typed while the buffer is full is lost.
constexpr std::size_t KeyBufferLimit = 64;

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// The byte an SDL key gives by itself, without text input: the keys that
// type no character. Ctrl+letter is handled apart.
std::optional<std::string> SpecialKey(const SDL_Keysym& key) {
  const auto extended = [](std::uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; };
  const bool numLock = (key.mod & KMOD_NUM) != 0;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return std::string("\r");
    case SDLK_ESCAPE: return std::string("\x1b");
    case SDLK_BACKSPACE: return std::string("\b");
    case SDLK_TAB: return std::string("\t");
    case SDLK_UP: return extended(Key::Up);
    case SDLK_DOWN: return extended(Key::Down);
    case SDLK_LEFT: return extended(Key::Left);
    case SDLK_RIGHT: return extended(Key::Right);
    case SDLK_HOME: return extended(Key::Home);
    case SDLK_END: return extended(Key::End);
    case SDLK_PAGEUP: return extended(Key::PgUp);
    case SDLK_PAGEDOWN: return extended(Key::PgDn);
    case SDLK_INSERT: return extended(Key::Ins);
    case SDLK_DELETE: return extended(Key::Del);
    default: break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10)
    return extended(static_cast<std::uint8_t>(Key::F1 + (key.sym - SDLK_F1)));
  // Without Num Lock the keypad is the cursor block, as on the PC.
  if (!numLock) {
    switch (key.sym) {
      case SDLK_KP_8: return extended(Key::Up);
      case SDLK_KP_2: return extended(Key::Down);
      case SDLK_KP_4: return extended(Key::Left);
      case SDLK_KP_6: return extended(Key::Right);
      case SDLK_KP_7: return extended(Key::Home);
      case SDLK_KP_1: return extended(Key::End);
      case SDLK_KP_9: return extended(Key::PgUp);
      case SDLK_KP_3: return extended(Key::PgDn);
      case SDLK_KP_0: return extended(Key::Ins);
      case SDLK_KP_PERIOD: return extended(Key::Del);
      default: break;
    }
  }
  return std::nullopt;
}

constexpr std::string_view NoDisplay =
    "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY works); "
    "run with --headless to play without one";

// The connection to the X server is gone: nothing of the window can be shut
// down any more, and trying to spins in Xlib. One line, and out at once.
int DisplayLost(void*) {
  constexpr std::string_view line = "kiemurakilpa: the connection to the display was lost\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(1);
}

// An X protocol error ends the program in Xlib anyway (a window destroyed
// from outside gives one); here with one line and without the teardown.
int WindowLost(void*, void*) {
  constexpr std::string_view line = "kiemurakilpa: the window was lost (X error)\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(1);
}

// SDL loads Xlib itself; the error handlers are replaced in the copy SDL
// loaded. Without Xlib (Wayland) there is nothing to do.
void CatchDisplayLoss() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using IoHandler = int (*)(void*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  if (auto* set = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(DisplayLost);
  if (auto* set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) set(WindowLost);
  dlclose(xlib);  // only drops the reference dlopen took
}

// Set by exit(): the window is then left to the system, whatever ends the
// process, since tearing SDL down from a static destructor can hang.
bool exiting = false;
void MarkExiting() { exiting = true; }

class Window final : public Backend {
 public:
  WindowStart Open() {
    static const bool marked = std::atexit(MarkExiting) == 0;
    (void)marked;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    // Asked for nothing and given nothing to show on: no driver is tried, so
    // none prints its own complaint.
    const auto set = [](const char* name) { return std::getenv(name) != nullptr && *std::getenv(name) != 0; };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return {std::string(NoDisplay), 2};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return {std::string(NoDisplay), 2};
    open_ = true;
    // SDL falls back to drivers that show nothing; a window nobody sees
    // would run for ever.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy") {
      Close();
      return {std::string(NoDisplay), 2};
    }
    window_.reset(SDL_CreateWindow("Kiemurakilpa", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                                   ScreenHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) return Fail("cannot open the window: ");
    // Never SDL_RENDERER_PRESENTVSYNC: a present must not block the game.
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) return Fail("cannot create a renderer: ");
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     ScreenWidth, ScreenHeight));
    if (!texture_) return Fail("cannot create the screen texture: ");
    SDL_SetWindowMinimumSize(window_.get(), ScreenWidth / 4, ScreenHeight / 4);
    if (driver == "x11") CatchDisplayLoss();
    SDL_StartTextInput();
    start_ = SDL_GetTicks64();
    dirty_ = true;
    Present();
    return {};
  }

  ~Window() { Close(); }

  void Close() {
    if (!open_) return;
    open_ = false;
    if (exiting) {
      (void)window_.release();
      (void)renderer_.release();
      (void)texture_.release();
      (void)scaled_.release();
      return;
    }
    SDL_StopTextInput();
    scaled_.reset();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  bool KeyPressed() override {
    HandleEvents(0);
    return !Keys().Empty();
  }

  std::uint8_t ReadKey() override {
    HandleEvents(0);
    // Sleeps in SDL's event wait; wakes for a key, or to show a changed
    // picture once its frame time has come.
    while (Keys().Empty()) HandleEvents(UntilNextFrame(250));
    return Keys().Pop();
  }

  void Delay(unsigned milliseconds) override {
    // No wait at all: the events are taken and a due frame shown.
    if (milliseconds == 0) {
      HandleEvents(0);
      return;
    }
    const std::uint64_t deadline = SDL_GetTicks64() + std::max(milliseconds, 1u);
    HandleEvents(0);
    for (std::uint64_t now = SDL_GetTicks64(); now < deadline; now = SDL_GetTicks64())
      HandleEvents(UntilNextFrame(deadline - now));
  }

  std::uint32_t Clock() const override { return static_cast<std::uint32_t>(SDL_GetTicks64() - start_); }

  std::uint64_t Seed() const override {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }

 private:
  WindowStart Fail(const char* what) {
    std::string reason = what;
    reason += SDL_GetError();
    Close();
    return {reason, 1};
  }

  // How long a wait may sleep: at most limit, less when a changed picture is
  // due to be shown.
  std::uint64_t UntilNextFrame(std::uint64_t limit) {
    dirty_ = TakeScreenChanged() || dirty_;
    if (!dirty_) return limit;
    const std::uint64_t due = lastPresent_ + FrameMilliseconds;
    const std::uint64_t now = SDL_GetTicks64();
    return std::min(limit, due > now ? due - now : 0);
  }

  // Takes every waiting event, sleeping up to timeout for the first one, and
  // shows the picture when it changed and its frame time has come.
  void HandleEvents(std::uint64_t timeout) {
    SDL_Event event;
    bool got = timeout > 0 ? SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::uint64_t>(timeout, 1000))) != 0
                           : SDL_PollEvent(&event) != 0;
    while (got) {
      Handle(event);
      got = SDL_PollEvent(&event) != 0;
    }
    dirty_ = TakeScreenChanged() || dirty_;
    if (dirty_ && SDL_GetTicks64() >= lastPresent_ + FrameMilliseconds) Present();
  }

  void Push(std::string_view bytes) {
    if (Keys().Size() + bytes.size() > KeyBufferLimit) return;
    for (const char b : bytes) Keys().Push(static_cast<std::uint8_t>(b));
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        QuitRequested();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          dirty_ = true;
        break;
      case SDL_KEYDOWN: {
        // Repeats of a held key come as further KEYDOWN and TEXTINPUT events.
        dropText_ = 0;
        const SDL_Keysym& key = event.key.keysym;
        const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
        if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
          Push(std::string(1, static_cast<char>(key.sym - SDLK_a + 1)));
          dropText_ = static_cast<char32_t>(key.sym);  // its text, if any follows, is not typed too
        } else if (const auto bytes = SpecialKey(key)) {
          Push(*bytes);
        }
        break;
      }
      case SDL_TEXTINPUT: {
        const auto chars = DecodeUtf8(event.text.text);
        if (!chars) break;
        for (char32_t c : *chars) {
          if (dropText_ != 0 && (c == dropText_ || c == dropText_ - 32)) {
            dropText_ = 0;
            continue;
          }
          if (c < 32 || c == 0x7F) continue;  // control keys come from KEYDOWN
          if (const auto byte = UnicodeToCp437(c)) Push(std::string(1, static_cast<char>(*byte)));
        }
        break;
      }
      default:
        break;
    }
  }

  void Present() {
    const Palette& palette = ScreenPalette();
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = 0xFF000000u | std::uint32_t{Component8(palette[i].red)} << 16 |
                   std::uint32_t{Component8(palette[i].green)} << 8 | Component8(palette[i].blue);
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_.get(), nullptr, &memory, &pitch) == 0) {
      const ScreenBuffer& pixels = ScreenPixels();
      for (int y = 0; y < ScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) + y * pitch);
        const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = colours[source[x]];
      }
      SDL_UnlockTexture(texture_.get());
    }
    ShowScaled();
    SDL_RenderPresent(renderer_.get());
    lastPresent_ = SDL_GetTicks64();
    dirty_ = false;
  }

  // The picture to the largest whole multiple that fits, nearest neighbour,
  // then smoothly to the window: whole multiples stay exact, other sizes are
  // sharp and even.
  void ShowScaled() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    const Scaling s = ScalingFor(width, height);
    const SDL_Rect dest{s.x, s.y, s.width, s.height};
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (s.exact || !Intermediate(s.multiple)) {
      SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dest);
      return;
    }
    SDL_SetRenderTarget(renderer_.get(), scaled_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    SDL_RenderCopy(renderer_.get(), scaled_.get(), nullptr, &dest);
  }

  // The picture at the given whole multiple, smoothly filtered when drawn.
  bool Intermediate(int multiple) {
    if (scaled_ && scaledMultiple_ == multiple) return true;
    scaledMultiple_ = multiple;
    scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    ScreenWidth * multiple, ScreenHeight * multiple));
    if (!scaled_) return false;
    SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
    return true;
  }

  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  std::unique_ptr<SDL_Texture, SdlDeleter> scaled_;
  int scaledMultiple_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t lastPresent_ = 0;
  bool open_ = false;
  bool dirty_ = false;
  char32_t dropText_ = 0;
};

Window window;

}  // namespace

WindowStart StartWindow() {
  auto start = window.Open();
  if (!start.error.empty()) return start;
  SetActiveBackend(window);
  return {};
}

void StopWindow() {
  if (&ActiveBackend() == &window) SetActiveBackend(HeadlessBackend());
  window.Close();
}
