#include "platform/machine/game_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/key_admission.h"
#include "platform/machine/key_script.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/script_player.h"

namespace {

// A backend on a clock of whole milliseconds that moves only when told:
// its waits end at their deadline at once, a wait for a key at the next key
// typed, and the keys typed by then are taken as events.
struct FakeTiming {
  using Time = std::int64_t;
  static constexpr bool Paced = true;
  static inline Time now = 0;
  static Time Now() { return now; }
  static constexpr Time Forever = INT64_MAX;
  static constexpr double UnitsPerMillisecond = 1.0;
  static Time Period(unsigned milliseconds) { return milliseconds; }
  static double Units(Time from, Time to) { return static_cast<double>(to - from); }
  static Time After(Time now, double units) { return now + static_cast<Time>(std::ceil(units)); }
  static std::int64_t WholeMilliseconds(Time from, Time to) { return to - from; }
};

struct ReplayOver : std::runtime_error {
  ReplayOver() : std::runtime_error("replay over") {}
};

class FakeBackend final : public GameClock<FakeBackend, FakeTiming, ScriptPlayer> {
 public:
  FakeBackend() {
    FakeTiming::now = 1000;
    while (!Keys().Empty()) Keys().Pop();
  }
  std::uint64_t SeedBase() const override { return 0; }

  void Type(FakeTiming::Time at, char byte) { Type(at, std::string(1, byte), false); }
  // One key's bytes; repeat: a held key's repeat.
  void Type(FakeTiming::Time at, std::string bytes, bool repeat) { typed_.emplace(at, Typed{std::move(bytes), repeat}); }
  void Watch(const KeyScript& script) { replay_.emplace(script, ShotPlan{std::nullopt, 0, {}}); }
  using GameClock::ShiftSpeed;

  std::vector<FakeTiming::Time> deadlines;  // of the waits, in order

  void Wait(FakeTiming::Time deadline, Until until, bool inPlay) {
    deadlines.push_back(deadline);
    HoldIfDue(inPlay);
    if (until == Until::Key) {
      if (!KeyCame()) {
        ASSERT_FALSE(typed_.empty()) << "a wait for a key that never comes";
        FakeTiming::now = std::max(FakeTiming::now, typed_.begin()->first);
      }
    } else {
      FakeTiming::now = std::max(FakeTiming::now, deadline);
    }
    TakeEvents();
  }
  void TakeEvents() {
    while (!typed_.empty() && typed_.begin()->first <= FakeTiming::now) {
      const Typed& key = typed_.begin()->second;
      Stage(key.bytes, key.repeat);
      typed_.erase(typed_.begin());
    }
  }
  [[noreturn]] void ReplayEnded() { throw ReplayOver(); }
  // A pause is held for one wait for an event, which presses Pause again.
  void PressPause() { pause_.PauseKey(); }
  void LoseFocus() { pause_.FocusLost(); }
  void FocusBack() { pause_.FocusBack(); }
  int heldWaits = 0;
  FakeTiming::Time heldFor = 0;  // how long the wait for an event lasts
  void ShowHold(bool) {}
  void WaitHeld() {
    ++heldWaits;
    FakeTiming::now += heldFor;
    pause_.PauseKey();
  }

 private:
  struct Typed {
    std::string bytes;
    bool repeat;
  };
  std::multimap<FakeTiming::Time, Typed> typed_;
};

// A pause shared with other machines, as a session holds it: asked for
// here, due once admitted, held until a seat asks to go on.
struct FakeHold : SharedHold {
  std::vector<Ask> asks;
  bool pauseIn = false;  // a Pause asked for, not yet admitted
  bool due = false, begun = false;
  void AskHold(Ask ask) override {
    asks.push_back(ask);
    pauseIn = pauseIn || ask == Ask::Pause;
    if (ask == Ask::Resume) begun = false;
  }
  bool HoldDue(bool) const override { return due; }
  void HoldBegun() override {
    due = false;
    begun = true;
  }
  bool Holding() const override { return begun; }
  bool HeldForOwnFocus() const override { return false; }
  void HoldEnded() override { begun = false; }
};

// Keys typed while the game draws or looks reach it only when a wait moves
// its clock: every look at one time of the clock sees the same keys.
TEST(GameClock, KeysTypedReachTheGameOnlyWhenAWaitMovesTheClock) {
  FakeBackend clock;
  clock.Type(1005, 'a');  // during the first wait
  clock.Type(1023, 'b');  // while the game draws after it
  EXPECT_FALSE(clock.KeyPressed());
  clock.Delay(20);
  EXPECT_EQ(clock.Clock(), 20u);

  FakeTiming::now = 1023;  // 3 ms of drawing
  ASSERT_TRUE(clock.KeyPressed());
  EXPECT_EQ(clock.ReadKey(), 'a');
  EXPECT_EQ(clock.Clock(), 20u);  // a key already there costs no time
  EXPECT_FALSE(clock.KeyPressed()) << "a key seen at a time of the clock it was not there at";
  EXPECT_EQ(clock.Clock(), 20u);

  clock.Delay(20);
  EXPECT_EQ(clock.Clock(), 40u);
  ASSERT_TRUE(clock.KeyPressed());
  EXPECT_EQ(clock.ReadKey(), 'b');
}

// A wait for a key moves the clock by the time waited, and at least a
// millisecond even when the key came at once; the next timed wait starts
// anew from its own call.
TEST(GameClock, AWaitForAKeyAddsTheTimeWaitedAtLeastAMillisecond) {
  const struct {
    std::int64_t typedAfter;
    std::uint32_t clockAfter;
  } cases[] = {{0, 1}, {1, 1}, {37, 37}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typedAfter);
    FakeBackend clock;
    clock.Delay(10);
    clock.Type(FakeTiming::now + c.typedAfter, 'k');
    EXPECT_EQ(clock.ReadKey(), 'k');
    EXPECT_EQ(clock.Clock(), 10 + c.clockAfter);
    FakeTiming::now += 2;
    clock.Delay(10);
    EXPECT_EQ(clock.deadlines.back(), 1010 + c.typedAfter + 2 + 10) << "the step after a key kept the old grid";
  }
}

// A watched replay moves the clock to its keys at its pace times the speed,
// in waits of at most 100 ms, and ends once the game waits past its end.
TEST(GameClock, AReplayIsPacedToItsKeysAtItsSpeed) {
  const struct {
    int shift;
    std::int64_t realMilliseconds;
  } cases[] = {{0, 160}, {1, 80}, {-1, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    KeyScript script;
    script.events.push_back({160, ScriptEvent::Kind::Keys, "x", ""});
    script.endTime = 200;
    FakeBackend clock;
    clock.Watch(script);
    clock.ShiftSpeed(c.shift);
    EXPECT_EQ(clock.ReadKey(), 'x');
    EXPECT_EQ(clock.Clock(), 160u);
    EXPECT_EQ(FakeTiming::now, 1000 + c.realMilliseconds);
    for (std::size_t i = 1; i < clock.deadlines.size(); ++i)
      EXPECT_LE(clock.deadlines[i] - clock.deadlines[i - 1], 100);
    clock.Delay(20);
    EXPECT_EQ(clock.Clock(), 180u);
    EXPECT_THROW(clock.Delay(20), ReplayOver);
  }
}

// Everything the game's buffer holds now, without waiting.
std::string Waiting() {
  std::string bytes;
  while (!Keys().Empty()) bytes += static_cast<char>(Keys().Pop());
  return bytes;
}

// An arrow held at the desktop's repeat rate through a step of the slowest
// speed waits once, so the other player's key in that step is not lost; the
// held key is staged again only behind another key, or once the game has
// read the one that waited.
TEST(GameClock, KeysWaitInOrderAndAHeldKeyWaitsOnce) {
  using namespace std::string_literals;
  const std::string up = "\0H"s;
  FakeBackend clock;
  clock.Type(1000, up, false);
  for (FakeTiming::Time t = 1033; t < 2500; t += 33) clock.Type(t, up, true);
  clock.Type(1700, "r", false);
  clock.Delay(1500);
  EXPECT_EQ(Waiting(), up + "r" + up);

  clock.Type(2600, "x", false);
  clock.Delay(100);
  clock.Type(2633, "x", true);  // x still waits unread
  clock.Delay(100);
  EXPECT_EQ(clock.ReadKey(), 'x');
  EXPECT_FALSE(clock.KeyPressed());
  clock.Type(2733, "x", true);  // read: the next repeat is a key again
  clock.Delay(100);
  EXPECT_EQ(Waiting(), "x");
}

// The buffer holds far more than a step gathers; past its limit a key is
// lost whole and the first keys stay, in every backend the same.
TEST(GameClock, AFloodOfKeysStopsAtTheLimitWithWholeKeys) {
  FakeBackend clock;
  constexpr std::size_t KeyBytes = 3;
  static_assert(KeyBufferLimit % KeyBytes != 0);
  std::string typed;
  for (std::size_t i = 0; i < KeyBufferLimit / KeyBytes + 10; ++i) {
    const std::string key{'k', static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26 % 26)};
    clock.Type(1001, key, false);
    typed += key;
  }
  clock.Delay(10);
  EXPECT_EQ(Waiting(), typed.substr(0, KeyBufferLimit / KeyBytes * KeyBytes));
}

// A key read that was already waiting takes no time and keeps the steps on
// their grid; a wait for a key that had not come starts the grid anew.
TEST(GameClock, ReadingAWaitingKeyKeepsTheStepGrid) {
  FakeBackend clock;
  clock.Type(1005, 'a');
  clock.Delay(15);
  FakeTiming::now += 3;  // the step's work
  ASSERT_TRUE(clock.KeyPressed());
  EXPECT_EQ(clock.ReadKey(), 'a');
  clock.Delay(15);
  EXPECT_EQ(clock.deadlines.back(), 1030) << "a step with a key read lasted its work longer";
}

// Whoever decides the keys (a net session) is handed the local keys of each
// wait as a record of the clock's time and admits what the game gets then;
// it also sets a key wait's length and holds the pause for every seat: the
// Pause key only asks, and the game is held when the gate says, until a
// Pause here (or elsewhere) ends it.
TEST(GameClock, AKeyGateDecidesTheKeysTheKeyWaitAndThePause) {
  struct Seats final : KeyGate, FakeHold {
    std::vector<AdmittedKeys> local;
    void Admit(AdmittedKeys keys) override {
      local.push_back(keys);
      AdmitKeys(keys);
      AdmitKeys({keys.time, "r"});  // another seat's key of the same time
      due = due || std::exchange(pauseIn, false);  // the pause asked for, admitted now
    }
    std::uint64_t KeyWaitLength(std::int64_t) override { return 50; }
    SharedHold* Hold() override { return this; }
  } seats;
  FakeBackend clock;
  clock.SetKeyGate(&seats);
  clock.Type(1005, 'a');
  clock.PressPause();
  clock.Delay(20);
  EXPECT_EQ(clock.heldWaits, 0) << "a shared pause held the game before it was admitted";
  ASSERT_EQ(seats.local.size(), 1u);
  EXPECT_EQ(seats.local[0].time, 20u);
  EXPECT_EQ(seats.local[0].bytes, "a");
  EXPECT_EQ(Waiting(), "ar");

  // Admitted at 20: the next wait holds, and the Pause pressed in the hold ends it.
  clock.Type(1030, 'b');
  EXPECT_EQ(clock.ReadKey(), 'b');
  EXPECT_EQ(clock.heldWaits, 1);
  EXPECT_EQ(seats.asks, (std::vector<SharedHold::Ask>{SharedHold::Ask::Pause, SharedHold::Ask::Resume}));
  EXPECT_EQ(clock.Clock(), 70u) << "the hold moved the clock";
  Waiting();
  clock.Delay(20);
  EXPECT_EQ(clock.heldWaits, 1);
}

// A focus lost before a shared game begins (in its lobby) and not back is
// asked of the shared hold as the game begins, as a focus lost in play is;
// lost and back before, nothing is asked.
TEST(GameClock, AFocusLostBeforeASharedGameIsAskedForAsItBegins) {
  struct Session final : KeyGate, FakeHold {
    void Admit(AdmittedKeys keys) override { AdmitKeys(keys); }
    std::uint64_t KeyWaitLength(std::int64_t) override { return 1; }
    SharedHold* Hold() override { return this; }
  };
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "lost and back" : "lost");
    Session session;
    FakeBackend clock;
    clock.LoseFocus();
    if (back) clock.FocusBack();
    clock.SetKeyGate(&session);
    EXPECT_EQ(session.asks, back ? std::vector<SharedHold::Ask>{} : std::vector<SharedHold::Ask>{SharedHold::Ask::FocusLost});
  }
}

// A step the gate holds for the others' keys ends the grid of steps: the
// next one lasts its whole length from the end of the held one, so a machine
// ahead of the others falls in behind them instead of catching up and being
// held again at every step.
TEST(GameClock, AStepHeldForTheOthersKeysPutsTheNextOnesLater) {
  struct Late final : KeyGate {
    FakeTiming::Time until = 0;
    void Admit(AdmittedKeys keys) override { AdmitKeys(keys); }
    std::uint64_t KeyWaitLength(std::int64_t) override { return 1; }
    bool Ready(std::uint64_t) override { return FakeTiming::now >= until; }
  } others;
  FakeBackend clock;
  clock.SetKeyGate(&others);
  others.until = 1030;  // the others' keys for the first step come 10 ms late
  clock.Delay(20);
  EXPECT_EQ(FakeTiming::now, 1030);
  clock.Delay(20);
  EXPECT_EQ(clock.deadlines.back(), 1050);
  clock.Delay(20);
  EXPECT_EQ(clock.deadlines.back(), 1070) << "steps not held keep their grid";
  EXPECT_EQ(clock.Clock(), 60u);
}

// A shared hold takes none of this machine's own time: the session hears
// the time the hold began at all through it, and a key typed after it goes
// at the time the wait had reached, not that plus the hold.
TEST(GameClock, ASharedHoldTakesNoneOfThisMachinesOwnTime) {
  struct Session final : KeyGate, FakeHold {
    std::vector<std::uint64_t> looks, typed;
    void Admit(AdmittedKeys keys) override { AdmitKeys(keys); }
    std::uint64_t KeyWaitLength(std::int64_t) override { return 1; }
    bool TakesTyping() const override { return true; }
    void Typed(std::uint64_t own, std::string_view bytes) override {
      typed.push_back(own);
      AdmitKeys({own, std::string(bytes)});
    }
    void Look(std::uint64_t own) override { looks.push_back(own); }
    SharedHold* Hold() override { return this; }
  } session;
  session.due = true;
  FakeBackend clock;
  clock.SetKeyGate(&session);
  clock.heldFor = 5000;
  clock.Type(1000 + 5000 + 30, 'k');  // 30 ms into the wait once the hold is over
  EXPECT_EQ(clock.ReadKey(), 'k');
  EXPECT_EQ(clock.heldWaits, 1);
  EXPECT_EQ(session.typed, std::vector<std::uint64_t>{30});
  ASSERT_FALSE(session.looks.empty());
  EXPECT_LE(*std::max_element(session.looks.begin(), session.looks.end()), 30u) << "the hold's time was promised away";
}

}  // namespace
