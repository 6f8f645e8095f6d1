#include "platform/net/headless_net.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/escaped_bytes.h"
#include "platform/machine/game_clock.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_admission.h"
#include "platform/machine/machine.h"
#include "platform/machine/pause_state.h"
#include "platform/machine/png_shot.h"
#include "platform/machine/program_exit.h"
#include "platform/machine/run_recording.h"
#include "platform/machine/script_player.h"
#include "platform/net/net_session.h"

namespace net {

namespace {

// Real time in whole milliseconds of the steady clock: the others' pace,
// with nothing to show it on.
struct RealMilliseconds {
  using Time = std::uint64_t;
  static constexpr bool Paced = true;
  static Time Now() {
    return static_cast<Time>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
  }
  static constexpr Time Forever = UINT64_MAX;
  static constexpr double UnitsPerMillisecond = 1.0;
  static Time Period(unsigned milliseconds) { return milliseconds; }
  static double Units(Time from, Time to) { return static_cast<double>(to) - static_cast<double>(from); }
  static Time After(Time now, double units) { return now + static_cast<Time>(std::ceil(units)); }
  static std::int64_t WholeMilliseconds(Time from, Time to) {
    return static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
  }
};

// The session as the clock of a headless net game sees it, its script
// typed in as the keyboard. Each key goes in at its own time to the
// millisecond, before the session hears how far this machine's time has
// come, so none is late for the time it names and every run of one script
// types the same keys at the same times. The script's time runs on while
// the game is held, as a player's watch does: it is this machine's own time
// plus every hold's real time. While held, the script's Pause ends the
// pause and its other keys are lost, as a player's are; its shots show the
// game where it stands.
class ScriptedSession final : public KeyGate, public SharedHold {
 public:
  ScriptedSession(NetSession& session, PauseState& pause, const KeyScript& script)
      : session_(session),
        pause_(pause),
        events_(script.events.begin(), script.events.end()),  // a keyboard script: small, so read out whole
        endTime_(script.endTime) {}

  void Admit(AdmittedKeys local) override {
    clock_ = local.time;
    session_.Admit(std::move(local));
    TakeShotsDue(clock_);
  }
  std::uint64_t KeyWaitLength(std::int64_t waited) override { return session_.KeyWaitLength(waited); }
  SharedHold* Hold() override { return this; }
  bool TakesTyping() const override { return true; }
  void Typed(std::uint64_t own, std::string_view bytes) override { session_.Typed(own, bytes); }
  void Look(std::uint64_t own) override;
  bool KeyDue(std::uint64_t own) override { return session_.KeyDue(own); }
  bool Ready(std::uint64_t time) override { return session_.Ready(time); }
  unsigned LookEvery() const override { return session_.LookEvery(); }
  int WakeHandle() const override { return session_.WakeHandle(); }
  std::string_view Title() const override { return session_.Title(); }

  void AskHold(Ask ask) override { session_.AskHold(ask); }
  bool HoldDue(bool inPlay) const override { return session_.HoldDue(inPlay); }
  void HoldBegun() override {
    heldFrom_ = RealMilliseconds::Now();
    session_.HoldBegun();
  }
  bool Holding() const override { return session_.Holding(); }
  bool HeldForOwnFocus() const override { return session_.HeldForOwnFocus(); }
  void HoldEnded() override {
    session_.HoldEnded();
    shift_ += std::max<std::uint64_t>(1, HeldMs());
  }

  // The run ends where the script has nothing more to type, its time has
  // reached its end and no seat's key is still to come: at the game clock's
  // time, or in a wait for a key at the wait's own time, with the shots of
  // the script's last moment taken.
  void EndIfOver() { EndIfOverAt(clock_); }
  void EndIfOverInWait() { EndIfOverAt(lastOwn_); }
  // Held, the run ends where the game stands once the script's time is out.
  void EndIfOverWhileHeld() {
    if (AllTyped() && ScriptTime(lastOwn_) + HeldMs() >= endTime_) throw ScriptEnded{};
  }

 private:
  bool AllTyped() const { return next_ >= events_.size(); }
  std::uint64_t ScriptTime(std::uint64_t own) const { return own + shift_; }
  std::uint64_t GameTime(std::uint64_t script) const { return script - std::min(script, shift_); }
  std::uint64_t HeldMs() const { return RealMilliseconds::Now() - heldFrom_; }

  void EndIfOverAt(std::uint64_t own) {
    if (!Keys().Empty() || !AllTyped() || ScriptTime(own) < endTime_ || session_.Lock().NextKeyTime()) return;
    TakeShotsDue(std::max(clock_, GameTime(endTime_)));
    throw ScriptEnded{};
  }

  // The script's shots of times up to t.
  void TakeShotsDue(std::uint64_t t) {
    for (auto it = shots_.begin(); it != shots_.end();) {
      if (it->time > t) {
        ++it;
        continue;
      }
      if (!WritePngShot(it->file, ScreenPixels(), ScreenPalette()))
        Say("cannot write the shot " + EscapedBytes(it->file));
      if (RunRecording* recorder = TheMachine().recorder.get()) recorder->Shot(it->time, it->file);
      it = shots_.erase(it);
    }
  }

  NetSession& session_;
  PauseState& pause_;  // the clock's, which the script's Pause presses
  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  std::vector<ScriptEvent> shots_;
  std::uint32_t endTime_;
  std::uint64_t clock_ = 0;    // the game clock, at its last move
  std::uint64_t lastOwn_ = 0;  // this machine's own time at the last look
  std::uint64_t shift_ = 0;    // the real time the game was held, which the script's time runs ahead by
  RealMilliseconds::Time heldFrom_ = 0;
};

void ScriptedSession::Look(std::uint64_t own) {
  lastOwn_ = own;
  const bool held = pause_.Paused();
  const std::uint64_t heldMs = held ? HeldMs() : 0;
  for (; next_ < events_.size() && events_[next_].time <= ScriptTime(own) + heldMs; ++next_) {
    // Once the hold is over, the script's time is counted again from the clock.
    if (held && !pause_.Paused()) break;
    ScriptEvent e = events_[next_];
    const std::uint64_t at = held ? clock_ : GameTime(e.time);
    if (e.kind == ScriptEvent::Kind::Pause) {
      pause_.PauseKey();
    } else if (e.kind == ScriptEvent::Kind::Shot) {
      e.time = static_cast<std::uint32_t>(at);
      shots_.push_back(std::move(e));
    } else if (!held) {
      session_.Typed(at, e.bytes);
    }
  }
  session_.Look(own);
  if (held) TakeShotsDue(clock_);
}

// The headless backend of a net game: the clock every backend keeps, paced
// to real time, the session deciding its keys; a wait sleeps in the link.
class NetClock final : public GameClock<NetClock, RealMilliseconds, ScriptPlayer> {
  friend class GameClock<NetClock, RealMilliseconds, ScriptPlayer>;

 public:
  NetClock(NetSession& session, std::uint64_t seed, const KeyScript& script)
      : session_(session), seed_(seed), script_(session, pause_, script) {
    SetKeyGate(&script_);
  }

  bool KeyPressed() override {
    const bool pressed = GameClock::KeyPressed();
    script_.EndIfOver();
    return pressed;
  }
  void Delay(unsigned milliseconds) override {
    GameClock::Delay(milliseconds);
    script_.EndIfOver();
  }
  std::uint64_t SeedBase() const override { return seed_; }
  bool HeadlessRun() const override { return true; }

 private:
  // The longest sleep in the link at once, milliseconds.
  static constexpr unsigned Nap = 5;

  void Wait(Time deadline, Until until, bool inPlay) {
    for (;;) {
      HoldIfDue(inPlay);
      if (until == Until::Key) {
        if (KeyCame()) return;
        script_.EndIfOverInWait();
      }
      const Time now = RealMilliseconds::Now();
      if (until == Until::Deadline && now >= deadline) return;
      Sleep(until == Until::Deadline ? static_cast<unsigned>(std::min<Time>(deadline - now, Nap)) : Nap);
    }
  }
  void WaitHeld() {
    script_.EndIfOverWhileHeld();
    Sleep(Nap);
  }
  // Until the link brings something, for at most this long (and at least a millisecond).
  void Sleep(unsigned milliseconds) { session_.Lock().Pump(session_.RealMs(), std::max(1u, milliseconds)); }

  // Nothing comes but the script and the link, and nothing is shown.
  void TakeEvents() {}
  void ShowHold(bool) {}
  void EndWatching() {}
  void SpeedShown() {}
  [[noreturn]] void ReplayEnded() { throw ScriptEnded{}; }  // never watches one

  NetSession& session_;
  std::uint64_t seed_;
  ScriptedSession script_;
};

}  // namespace

std::unique_ptr<Backend> HeadlessNetMachine(NetSession& session, std::uint64_t seed, const KeyScript& script) {
  return std::make_unique<NetClock>(session, seed, script);
}

}  // namespace net
