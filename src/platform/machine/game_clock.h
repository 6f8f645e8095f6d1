// The game's clock, one rule for every backend: the window, the page and
// headless. The clock moves only by the game's waits. Keys typed come to the
// game only when a wait moves the clock: every look at one time of the clock
// sees the same buffer, so a recorded run can be played again. A replay (or
// a headless script) moves the clock to its own events: watched, at their
// pace times 2 to a power; headless, at once.
//
// Self, the backend, provides:
//   void Wait(Time deadline, Until until, bool inPlay)  its one wait; calls
//                                                       HoldIfDue(inPlay)
//   void TakeEvents()                                   takes what came, no wait
//   void ShowHold(bool held)                            the pause box on or off
//   void WaitHeld()                                     one wait for an event, held
//   void EndWatching()                                  Esc in a watched replay
//   void SpeedShown()                                   the replay's speed changed
//   [[noreturn]] void ReplayEnded()                     the replay ran out
// Replay, the player of a replay's keys: CarryOutDue(clock), NextTime(),
//   Done(), EndTime().
// Timing, the backend's own time:
//   Paced                           false: no real time, waits take none, and
//                                   of the rest only Time, Now, Forever,
//                                   Period and WholeMilliseconds are used
//   Time, Now(), Forever (a deadline that never comes),
//   Period(milliseconds)            a duration of Time,
//   Units(from, to)                 the time between, in Time's own unit,
//   UnitsPerMillisecond,
//   After(now, units)               a moment that many units on, never early,
//   WholeMilliseconds(from, to)     the time between, whole milliseconds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/backend.h"
#include "platform/machine/key_admission.h"
#include "platform/machine/machine.h"
#include "platform/machine/pause_state.h"
#include "platform/machine/step_grid.h"

template <class Self, class Timing, class Replay>
class GameClock : public Backend {
 public:
  using Time = typename Timing::Time;
  enum class Until { Deadline, Key };

  bool KeyPressed() override {
    self().Wait(Timing::Now(), Until::Deadline, true);
    if (replay_) CarryOutReplay();
    return !Keys().Empty();
  }

  std::uint8_t ReadKey() override {
    if (replay_) {
      replay_->CarryOutDue(gameClock_);
      while (Keys().Empty()) {
        const auto next = replay_->NextTime();
        if (!next) self().ReplayEnded();
        PaceReplayTo(*next);
        replay_->CarryOutDue(gameClock_);
      }
    } else if (Keys().Empty()) {
      // A session's keys of a time may all be lost to a full buffer: the
      // wait goes on until one is there.
      while (Keys().Empty()) {
        const Time from = Timing::Now();
        OwnTimeRuns(from, gameClock_, UINT64_MAX);
        self().Wait(Timing::Forever, Until::Key, false);
        const std::uint64_t length = Gate().KeyWaitLength(Timing::WholeMilliseconds(from, Timing::Now()));
        ownRuns_ = false;
        MoveClockBy(length);
      }
    } else {
      // A key already waits: the wait takes no time and the steps keep their grid.
      self().Wait(Timing::Now(), Until::Deadline, false);
      return Keys().Pop();
    }
    grid_.Leave();  // waiting for a key leaves the pace of the waits before it
    return Keys().Pop();
  }

  void Delay(unsigned milliseconds) override {
    const std::uint64_t step = milliseconds == 0 ? 1 : milliseconds;  // time always passes
    if (replay_) {
      PaceReplayTo(gameClock_ + step);
      CarryOutReplay();
      return;
    }
    const Time now = Timing::Now();
    if (milliseconds == 0) {
      // No wait at all: the events are taken and what was drawn shown.
      self().Wait(now, Until::Deadline, true);
    } else {
      const Time deadline = grid_.Next(now, Timing::Period(milliseconds));
      OwnTimeRuns(deadline - Timing::Period(milliseconds), gameClock_, gameClock_ + step);
      self().Wait(deadline, Until::Deadline, true);
    }
    // What came in the wait's last moment is the wait's too (the look that
    // follows would take it anyway).
    self().TakeEvents();
    if constexpr (Timing::Paced) {
      // A shared session holds the clock until every seat's keys of its time are in.
      if (gate_ != nullptr) {
        OwnTimeRuns(Timing::Now(), gameClock_ + step, gameClock_ + step);
        const unsigned look = std::max(1u, gate_->LookEvery());
        bool held = false;
        for (; !gate_->Ready(gameClock_ + step); held = true)
          self().Wait(Timing::Now() + Timing::Period(look), Until::Deadline, true);
        // A step held for the others' keys puts the next ones later: this
        // machine was ahead, and catching up would only hold it again.
        if (held) grid_.Leave();
      }
    }
    ownRuns_ = false;
    MoveClockBy(step);
  }

  std::uint32_t Clock() const override { return static_cast<std::uint32_t>(gameClock_); }

  void SetKeyGate(KeyGate* gate) override {
    gate_ = gate;
    pause_.Share(gate != nullptr ? gate->Hold() : nullptr);
  }
  // Only where real time passes: a headless script is played, not watched.
  bool WatchingReplay() const override { return Timing::Paced && replay_.has_value(); }

 protected:
  // A replay is watched at its own pace times 2 to this power, up and down.
  static constexpr int SpeedSteps = 4;

  // The bytes of one key typed, kept for the game until the wait ends;
  // repeat: the key is held down and repeats. A shared session takes it at
  // once, at this machine's own time.
  void Stage(std::string_view bytes, bool repeat) {
    if (gate_ != nullptr && gate_->TakesTyping()) {
      if (!bytes.empty()) gate_->Typed(OwnTime(Timing::Now()), bytes);
      return;
    }
    stage_.Stage(bytes, repeat);
  }
  // A wait for a key ends when one is there or staged, or a session's key is due.
  bool KeyCame() {
    return !Keys().Empty() || stage_.Any() || (gate_ != nullptr && gate_->KeyDue(OwnTime(Timing::Now())));
  }

  // When a wait must look at a shared session again at the latest; Forever
  // without one.
  Time SessionWake(Time now) const {
    if (gate_ == nullptr || gate_->LookEvery() == 0) return Timing::Forever;
    return now + Timing::Period(gate_->LookEvery());
  }
  // The session's descriptor that wakes a wait; -1: none.
  int SessionHandle() const { return gate_ != nullptr ? gate_->WakeHandle() : -1; }
  // What the title says of the session; empty without one.
  std::string_view SessionTitle() const { return gate_ != nullptr ? gate_->Title() : std::string_view{}; }

  // Where the replay stands in game time, in Time's unit, at a real moment.
  double ReplayPosition(Time now) const { return anchorGame_ + Timing::Units(anchorReal_, now) * SpeedFactor(); }

  void Reanchor(double position) {
    anchorReal_ = Timing::Now();
    anchorGame_ = position;
  }

  // Doubles (by 1) or halves (by -1) the replay's speed from this moment on;
  // the new power of 2.
  int ShiftSpeed(int by) {
    const double position = ReplayPosition(Timing::Now());
    speedShift_ = std::clamp(speedShift_ + by, -SpeedSteps, SpeedSteps);
    Reanchor(position);
    return speedShift_;
  }
  int SpeedShift() const { return speedShift_; }

  // The keys of a replay being watched: Esc stops, Space pauses, + and -
  // double and halve the speed; the rest are not the game's.
  void ReplayKey(std::string_view bytes) {
    if (bytes == "\x1b") self().EndWatching();
    if (bytes == " ") pause_.PauseKey();
    if (bytes == "+" || bytes == "-") {
      ShiftSpeed(bytes == "+" ? 1 : -1);
      self().SpeedShown();
    }
  }

  // Holds the game inside the wait while a pause asked for is due: its
  // screen untouched, the replay's pace and the steps' grid going on from
  // the moment it ends. A shared session is looked at here too, in every
  // turn of every wait and of the hold: its link goes on while the clock
  // stands still.
  void HoldIfDue(bool inPlay) {
    if (gate_ != nullptr) gate_->Look(OwnTime(Timing::Now()));
    if (!pause_.Due(inPlay)) return;
    const Time heldFrom = Timing::Now();
    const double position = ReplayPosition(heldFrom);
    // This machine's own time stands still while held: no key of the hold's
    // length is promised or typed ahead.
    const std::uint64_t heldOwn = OwnTime(heldFrom);
    pause_.Begin();
    self().ShowHold(true);
    while (pause_.Paused()) {
      self().WaitHeld();
      if (gate_ != nullptr) gate_->Look(heldOwn);
    }
    if (ownRuns_) ownFrom_ += Timing::Now() - heldFrom;
    pause_.End();
    self().ShowHold(false);
    grid_.Leave();  // the steps go on from now, not from before the pause
    if (replay_) Reanchor(position);
  }

  // Headless: the clock set where a script's end leaves it.
  void ClockAtLeast(std::uint64_t time) { gameClock_ = std::max(gameClock_, time); }

  PauseState pause_;
  StepGrid<Time> grid_;  // the timed waits' deadlines
  std::optional<Replay> replay_;  // a replay watched instead of the keyboard

 private:
  Self& self() { return static_cast<Self&>(*this); }
  KeyGate& Gate() { return gate_ != nullptr ? *gate_ : localGate_; }

  // The one place where the game's clock moves with the keyboard's keys:
  // the keys staged during the wait are admitted at its end.
  void MoveClockBy(std::uint64_t milliseconds) {
    gameClock_ += milliseconds;
    Gate().Admit(stage_.Take(gameClock_));
  }

  void CarryOutReplay() {
    replay_->CarryOutDue(gameClock_);
    if (Keys().Empty() && replay_->Done() && gameClock_ >= replay_->EndTime()) self().ReplayEnded();
  }

  // This machine's game time during a wait: from `base` at the real moment
  // `from`, at the pace of real time, never past `cap`; outside a wait the clock's.
  void OwnTimeRuns(Time from, std::uint64_t base, std::uint64_t cap) {
    ownRuns_ = true;
    ownFrom_ = from;
    ownBase_ = base;
    ownCap_ = cap;
  }
  std::uint64_t OwnTime(Time now) const {
    if (!ownRuns_) return gameClock_;
    const std::int64_t passed = std::max<std::int64_t>(0, Timing::WholeMilliseconds(ownFrom_, now));
    return std::min(ownCap_, ownBase_ + static_cast<std::uint64_t>(passed));
  }

  double SpeedFactor() const { return std::ldexp(1.0, speedShift_); }

  // Waits until the game time target comes at the replay's pace, then
  // moves the clock there. Speed changes and pauses take effect at once.
  void PaceReplayTo(std::uint64_t target) {
    if constexpr (Timing::Paced) {
      // A replay this far behind its pace (a slow machine) goes on from where it is.
      constexpr double LagLimit = 250 * Timing::UnitsPerMillisecond;
      if (!anchored_) {
        anchored_ = true;
        Reanchor(static_cast<double>(gameClock_) * Timing::UnitsPerMillisecond);
      }
      const double goal = static_cast<double>(target) * Timing::UnitsPerMillisecond;
      for (;;) {
        const Time now = Timing::Now();
        const double behind = ReplayPosition(now) - goal;
        if (behind >= 0) {
          if (behind / SpeedFactor() > LagLimit) Reanchor(goal);
          break;
        }
        self().Wait(std::min(Timing::After(now, -behind / SpeedFactor()), now + Timing::Period(100)),
                    Until::Deadline, true);
      }
      self().Wait(Timing::Now(), Until::Deadline, true);
    }
    gameClock_ = std::max(gameClock_, target);
  }

  std::uint64_t gameClock_ = 0;
  KeyStage stage_;  // typed, for the game once the wait ends
  LocalKeyGate localGate_;
  KeyGate* gate_ = nullptr;  // a net session's, when one decides the keys
  bool ownRuns_ = false;     // a wait runs this machine's own time
  Time ownFrom_{};
  std::uint64_t ownBase_ = 0, ownCap_ = 0;
  Time anchorReal_{};
  double anchorGame_ = 0;  // the replay's game time at anchorReal_, in Time's unit
  bool anchored_ = false;
  int speedShift_ = 0;
};
