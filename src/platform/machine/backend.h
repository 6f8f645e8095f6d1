// What the keyboard and the timer hand over to the running backend: the
// window, the page or headless. Only the platform layer includes this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// The bytes typed and not yet read, in order.
class KeyBuffer {
 public:
  void Push(std::uint8_t byte) { bytes_.push_back(byte); }
  bool Empty() const { return bytes_.empty(); }
  std::size_t Size() const { return bytes_.size(); }
  std::uint8_t Front() const { return bytes_.front(); }
  std::uint8_t Pop() {
    const auto b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  // The last bytes waiting are these.
  bool EndsWith(std::string_view tail) const {
    return tail.size() <= bytes_.size() &&
           std::equal(tail.rbegin(), tail.rend(), bytes_.rbegin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  }

 private:
  std::deque<std::uint8_t> bytes_;
};

// The running machine's key buffer.
KeyBuffer& Keys();

class KeyGate;

class Backend {
 public:
  virtual ~Backend() = default;
  // Each of the three is a wait: events are taken in and the screen shown.
  virtual bool KeyPressed() = 0;
  virtual std::uint8_t ReadKey() = 0;
  virtual void Delay(unsigned milliseconds) = 0;
  // The game's clock: the sum of the game's waits, in milliseconds.
  virtual std::uint32_t Clock() const = 0;
  // Randomize seeds the generator from this plus the clock.
  virtual std::uint64_t SeedBase() const = 0;
  // A headless run started with StartHeadless.
  virtual bool HeadlessRun() const { return false; }
  // A replay watched at its own pace instead of the keyboard.
  virtual bool WatchingReplay() const { return false; }
  // Whoever decides the game's keys from now on (a net session); nullptr:
  // the keyboard here alone. A backend without a keyboard ignores it.
  virtual void SetKeyGate(KeyGate*) {}
  // A wait before the game's clock starts (a net game's lobby): the events
  // taken and the screen shown, for at most this long; what was typed comes
  // back rather than reaching the game. Nothing: the window was closed.
  virtual std::optional<std::string> WaitOutsideGame(unsigned milliseconds) {
    (void)milliseconds;
    return std::string();
  }
  // The seed a net game's host chose takes the place of this machine's own.
  virtual void UseSeedBase(std::uint64_t) {}
  // The backend stopped at the program's end (the window closed), the rest
  // of the machine kept.
  virtual void Stop() {}
  // exit() has been called: what the backend holds is left to the system
  // rather than torn down from the static destructors.
  virtual void ProcessEnding() {}
};

// Tells the running machine's backend that the process is ending; for
// std::atexit.
void TellBackendProcessEnding();

// The text screen mirrors itself to the terminal as ANSI sequences.
void SetTextScreenToTerminal(bool on);
// The game has switched to the text screen since the run began.
bool TextModeEntered();
