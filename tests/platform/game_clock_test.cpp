#include "platform/machine/game_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/machine/key_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/script_player.h"

namespace {

// A backend on a clock of whole milliseconds that moves only when told:
// its waits end at their deadline at once, a wait for a key at the next key
// typed, and the keys typed by then are taken as events.
struct FakeTiming {
  using Time = std::int64_t;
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

  void Type(FakeTiming::Time at, char byte) { typed_.emplace(at, byte); }
  void Watch(const KeyScript& script) { replay_.emplace(script, ShotPlan{std::nullopt, 0, {}}); }
  using GameClock::ShiftSpeed;

  std::vector<FakeTiming::Time> deadlines;  // of the waits, in order

  void Wait(FakeTiming::Time deadline, Until until, bool) {
    deadlines.push_back(deadline);
    if (until == Until::Key) {
      if (Keys().Empty() && !AnyStaged()) {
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
      const char byte = typed_.begin()->second;
      Stage(std::string_view(&byte, 1));
      typed_.erase(typed_.begin());
    }
  }
  [[noreturn]] void ReplayEnded() { throw ReplayOver(); }

 private:
  std::multimap<FakeTiming::Time, char> typed_;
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

}  // namespace
