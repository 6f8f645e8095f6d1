// The one way keys reach the game's buffer: as records of the bytes admitted
// at one time of the game's clock.
//
// How a key source plugs in. The local keyboard stages each key it is given
// during a wait (KeyStage::Stage); when the wait moves the clock, the stage's
// record for that time goes to the clock's KeyGate, which admits it with
// AdmitKeys. A replay or a script admits its own records as the clock
// reaches their times. A net session is a KeyGate: it takes each key as it
// is typed, at this machine's own time, sends it, and admits every seat's
// record for a time, in an order all seats agree on, once all are in; it
// also decides how far a wait for a key moves the clock, and holds the
// players' pause for every seat at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/pause_state.h"

// The keys admitted into the game's buffer at one time of the game's clock,
// in order: the same record for the keyboard here, a replay and a remote seat.
struct AdmittedKeys {
  std::uint64_t time = 0;
  std::string bytes;
};

// The most bytes that wait for the game, in its buffer and staged together:
// far more than a step of the slowest speed can gather from real typing, so
// only a flood is cut.
inline constexpr std::size_t KeyBufferLimit = 4096;

// Into the game's buffer, in order, as far as the limit leaves room; the
// rest is lost, as a full keyboard buffer loses keys.
void AdmitKeys(const AdmittedKeys& keys);

// The keys typed during a wait, kept until the wait moves the game's clock.
// Keys wait in order. A held key's repeat is not staged while the key it
// repeats still waits last, so one held arrow never fills the buffer ahead
// of another player's key; a key that does not fit below the limit is lost
// whole.
class KeyStage {
 public:
  void Stage(std::string_view bytes, bool repeat);
  bool Any() const { return !staged_.empty(); }
  // What was staged, as admitted at the given time; the stage is then empty.
  AdmittedKeys Take(std::uint64_t time);

 private:
  bool WaitsLast(std::string_view bytes) const;

  std::string staged_;
  std::string last_;  // the bytes of the last key staged
};

// What the game's clock asks of whoever decides which keys the game gets.
// The keyboard here alone is the default; a net session takes it over
// (Backend::SetKeyGate).
class KeyGate {
 public:
  virtual ~KeyGate() = default;
  // The clock has moved to local.time, and local holds the keys staged here
  // during the wait: admit what the game gets at that time.
  virtual void Admit(AdmittedKeys local) = 0;
  // A wait for a key took this many whole milliseconds here: how far it
  // moves the game's clock.
  virtual std::uint64_t KeyWaitLength(std::int64_t waited) = 0;
  // Where a pause asked for here (the Pause key, a lost focus) is decided
  // for every seat; nullptr: here alone.
  virtual SharedHold* Hold() { return nullptr; }

  // A session of its own time, shared with others (a net game), also takes
  // each key as it is typed, and looks at its link inside every wait. `own`
  // is this machine's game time at that real moment: the clock's time plus
  // what of the wait has passed.
  virtual bool TakesTyping() const { return false; }
  virtual void Typed(std::uint64_t own, std::string_view bytes) { (void)own, (void)bytes; }
  virtual void Look(std::uint64_t own) { (void)own; }
  // A wait for a key may end: a key of some seat is due by `own`.
  virtual bool KeyDue(std::uint64_t own) { (void)own; return false; }
  // The clock may move to `time` now; false: the wait goes on for it.
  virtual bool Ready(std::uint64_t time) { (void)time; return true; }
  // How often a wait must look at the session at least, in milliseconds;
  // 0: never for its sake.
  virtual unsigned LookEvery() const { return 0; }
  // A descriptor whose data wakes a wait; -1: none.
  virtual int WakeHandle() const { return -1; }
  // What the window's title says of the session; empty: nothing.
  virtual std::string_view Title() const { return {}; }
};

// The keyboard here alone: its keys admitted as they are, a key wait as long
// as it took (at least a millisecond, since the key came after the look that
// found none), any pause its own.
class LocalKeyGate final : public KeyGate {
 public:
  void Admit(AdmittedKeys local) override { AdmitKeys(local); }
  std::uint64_t KeyWaitLength(std::int64_t waited) override {
    return waited < 1 ? 1 : static_cast<std::uint64_t>(waited);
  }
};
