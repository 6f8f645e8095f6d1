#include "platform/browser/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/browser/page_bridge.h"
#include "platform/browser/png_bytes.h"
#include "platform/machine/backend.h"
#include "platform/machine/font_tables.h"
#include "platform/machine/game_clock.h"
#include "platform/machine/graphics.h"
#include "platform/machine/machine.h"
#include "platform/machine/pause_overlay.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/program.h"
#include "platform/machine/script_player.h"

namespace {

// Milliseconds of the page's clock.
using Millis = double;
constexpr Millis Forever = std::numeric_limits<double>::infinity();

// A run of the game that neither waits nor yields for this long still lets
// the page draw and take its events.
constexpr Millis YieldPeriod = 16.0;

Millis Now() { return emscripten_get_now(); }

// The game's clock in the page's milliseconds.
struct PageTiming {
  using Time = Millis;
  static constexpr bool Paced = true;
  static Time Now() { return ::Now(); }
  static constexpr Time Forever = ::Forever;
  static constexpr double UnitsPerMillisecond = 1.0;
  static Millis Period(unsigned milliseconds) { return static_cast<Millis>(milliseconds); }
  static double Units(Time from, Time to) { return to - from; }
  static Time After(Time now, double units) { return now + units; }
  static std::int64_t WholeMilliseconds(Time from, Time to) { return static_cast<std::int64_t>(std::floor(to - from)); }
};

class Browser final : public GameClock<Browser, PageTiming, ScriptPlayer> {
  friend class GameClock<Browser, PageTiming, ScriptPlayer>;

 public:
  Browser() {
    seedBase_ = static_cast<std::uint64_t>(std::time(nullptr)) * 1000u + static_cast<std::uint64_t>(Now());
    lastYield_ = Now();
  }

  void WatchReplay(const KeyScript& script) {
    replay_.emplace(script, ShotPlan{std::nullopt, 0, {}});  // watched: its shots write nothing
    seedBase_ = script.seed;
    kiemura_replay_speed(0);
  }

  std::uint64_t SeedBase() const override { return seedBase_; }
  void UseSeedBase(std::uint64_t seed) override { seedBase_ = seed; }

  // The lobby's waits: the picture shown and the keys kept for the lobby.
  std::optional<std::string> WaitOutsideGame(unsigned milliseconds) override {
    outside_ = std::string();
    const Millis deadline = Now() + milliseconds;
    for (;;) {
      TakeEvents();
      const Millis now = Now();
      if (now >= deadline || !outside_->empty()) break;
      Sleep(deadline - now);
    }
    Show();
    std::string typed = std::move(*outside_);
    outside_.reset();
    return typed;
  }

 private:
  // The one wait: takes the page's events, pauses when asked, shows what was
  // drawn, and sleeps until the deadline or (waiting for a key) a key; a net
  // session is looked at as often as it asks. A wait that ends at once
  // yields only when the game has not yielded for a while.
  void Wait(Millis deadline, Until until, bool inPlay) {
    for (;;) {
      TakeEvents();
      HoldIfDue(inPlay);
      ShowSessionTitle();
      if (until == Until::Key && KeyCame()) break;
      const Millis now = Now();
      if (until == Until::Deadline && now >= deadline) {
        if (now - lastYield_ >= YieldPeriod) Sleep(0);
        break;
      }
      Sleep(std::min(deadline, SessionWake(now)) - now);
    }
    Show();
  }

  // What a net session says of itself, in the page's title as in the window's.
  void ShowSessionTitle() {
    const std::string_view title = SessionTitle();
    if (title.empty() || title == sessionTitle_) return;
    sessionTitle_ = title;
    kiemura_net_title(sessionTitle_.c_str());
  }

  void Sleep(Millis milliseconds) {
    Show();
    kiemura_wait(milliseconds == Forever ? -1.0 : milliseconds);
    lastYield_ = Now();
  }

  void Show(bool whole = false) { ShowScreenChanges(whole); }

  void TakeEvents() {
    std::array<std::uint8_t, 512> events{};
    for (;;) {
      const int n = kiemura_take_events(events.data(), static_cast<int>(events.size()));
      for (int i = 0; i + 1 < n; i += 2) Handle(events[static_cast<std::size_t>(i)], events[static_cast<std::size_t>(i) + 1]);
      if (n < static_cast<int>(events.size())) break;
    }
    KeyEnded();
  }

  void Handle(std::uint8_t kind, std::uint8_t byte) {
    if (kind != PageEvent::Byte) KeyEnded();
    switch (kind) {
      case PageEvent::KeyDown:
        // A pause for lost focus ends with any key once the focus is back;
        // that key is not the game's.
        droppingKey_ = pause_.KeyEndsPause();
        keyRepeats_ = byte != 0;
        return;
      case PageEvent::Byte:
        key_ += static_cast<char>(byte);
        return;
      case PageEvent::Pause:
        pause_.PauseKey();
        return;
      case PageEvent::FocusLost:
        pause_.FocusLost();
        return;
      case PageEvent::FocusBack:
        pause_.FocusBack();
        return;
      case PageEvent::PrintScreen:
        SaveScreen();
        return;
      default:
        return;
    }
  }

  // The bytes of one key, all come: the game's, a watched replay's, or
  // nobody's (the key that ended a pause, any key while the game is held).
  void KeyEnded() {
    if (key_.empty()) return;
    if (outside_) *outside_ += key_;
    else if (replay_) ReplayKey(key_);
    else if (!droppingKey_ && !pause_.Paused()) Stage(key_, keyRepeats_);
    key_.clear();
  }

  // The game held in a pause: the pause box over its screen.
  void ShowHold(bool held) {
    if (held) {
      Show();
      overlay_ = MakePauseOverlay();  // the keys and colours as they are now
    } else {
      lastYield_ = Now();
    }
    kiemura_overlay(overlay_.argb.data(), overlay_.width, overlay_.height, held ? 1 : 0);
  }

  void WaitHeld() {
    kiemura_wait(-1.0);
    TakeEvents();
  }

  // The screen as it is, as a PNG to download.
  void SaveScreen() {
    ++shots_;
    char name[40];
    std::snprintf(name, sizeof name, "kiemurakilpa-%04u.png", shots_);
    const std::string png = PngBytes(ScreenPixels(), ScreenPalette());
    kiemura_download(name, reinterpret_cast<const std::uint8_t*>(png.data()), static_cast<int>(png.size()), "image/png");
  }

  // ------------------------------------------------------------ replays

  // The replay has ended: its last picture stays until Esc.
  [[noreturn]] void ReplayEnded() {
    for (;;) Wait(Forever, Until::Key, false);
  }

  // Esc in a watched replay: the watching ends.
  [[noreturn]] void EndWatching() { ExitProgram(0); }
  void SpeedShown() { kiemura_replay_speed(SpeedShift()); }

  PauseOverlay overlay_;
  std::uint64_t seedBase_ = 0;
  Millis lastYield_ = 0;
  std::string key_;            // the bytes of the key coming in
  bool keyRepeats_ = false;    // it is a held key's repeat
  bool droppingKey_ = false;   // it ended a pause
  std::optional<std::string> outside_;  // typed in a wait outside the game (the lobby's)
  std::string sessionTitle_;   // a net session's, as the page shows it
  unsigned shots_ = 0;
};

// The PC text mode's 16 colours, as 6-bit components.
constexpr std::array<Rgb6, 16> TextColours{{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};

}  // namespace

void ShowScreenChanges(bool whole) {
  const ScreenChanges drawn = TakeScreenChanges();
  if (!drawn.Any() && !whole) return;
  std::array<std::uint8_t, ScreenHeight> rows{};
  for (int y = 0; y < ScreenHeight; ++y)
    rows[static_cast<std::size_t>(y)] = whole || drawn.palette || drawn.rows.test(static_cast<std::size_t>(y));
  const Palette& palette = ScreenPalette();
  std::array<std::uint8_t, 256 * 3> colours{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i * 3] = Component8(palette[i].red);
    colours[i * 3 + 1] = Component8(palette[i].green);
    colours[i * 3 + 2] = Component8(palette[i].blue);
  }
  kiemura_present(ScreenPixels().data(), colours.data(), rows.data());
}

void StartBrowser(const KeyScript* replay) {
  auto browser = std::make_unique<Browser>();
  if (replay != nullptr) browser->WatchReplay(*replay);
  BuildMachine(std::move(browser));
}

void ShowTextScreenOnPage() {
  // 80 x 25 cells of 8 x 16 pixels (the 8 x 8 glyphs doubled in height),
  // centred on the 800 x 600 canvas.
  constexpr int CellWidth = 8, CellHeight = 16;
  constexpr int Left = (ScreenWidth - TextScreenState::Columns * CellWidth) / 2;
  constexpr int Top = (ScreenHeight - TextScreenState::Rows * CellHeight) / 2;
  const TextScreenState& text = TheMachine().text;
  ScreenBuffer pixels{};
  for (int row = 0; row < TextScreenState::Rows; ++row)
    for (int column = 0; column < TextScreenState::Columns; ++column) {
      const auto& cell = text.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      const auto& glyph = DefaultFontGlyphs[static_cast<unsigned char>(cell.byte)];
      const std::uint8_t ink = cell.attribute & 0x0F, paper = (cell.attribute >> 4) & 0x07;
      for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < CellWidth; ++x) {
          const bool set = ((glyph[static_cast<std::size_t>(y / 2)] >> (7 - x)) & 1) != 0;
          pixels[static_cast<std::size_t>((Top + row * CellHeight + y) * ScreenWidth + Left + column * CellWidth + x)] =
              set ? ink : paper;
        }
    }
  std::array<std::uint8_t, 256 * 3> colours{};
  for (std::size_t i = 0; i < TextColours.size(); ++i) {
    colours[i * 3] = Component8(TextColours[i].red);
    colours[i * 3 + 1] = Component8(TextColours[i].green);
    colours[i * 3 + 2] = Component8(TextColours[i].blue);
  }
  std::array<std::uint8_t, ScreenHeight> rows{};
  rows.fill(1);
  kiemura_present(pixels.data(), colours.data(), rows.data());
}
