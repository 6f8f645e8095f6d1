#include "platform/net/lockstep.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/fake_network.h"
#include "platform/net/shared_pause.h"

namespace {

using net::Lockstep;

// Three (or two) machines of one game on the fake network (the guests in
// `direct` linked to each other, the rest through the host), each with a game
// clock stepping 50 ms at a time, paced to the fake real time and never past
// what every seat's keys allow, as the backends do: a step held for the
// others' keys puts the next ones later, it does not catch up. Each holds the
// shared pause as the backends do: at the next step once it is due, the clock
// standing still and the link going on until some seat ends it.
struct Game {
  explicit Game(int seats, std::uint64_t oneWay = 40, std::uint32_t step = 50, std::uint32_t delay = 100,
                std::uint8_t direct = 0)
      : Step(step), Delay(delay), net(seats, oneWay) {
    for (int s = 0; s < seats; ++s) {
      auto lock = std::make_unique<Lockstep>(net.At(s), s, seats, std::array<int, 3>{0, 1, 2}, direct);
      auto pause = std::make_unique<net::SharedPause>(*lock, Delay);
      Machine& m = machines.emplace_back();
      m.lock = std::move(lock);
      m.pause = std::move(pause);
      m.due = Step;
    }
  }

  struct Hold {
    std::uint32_t clock = 0;  // where the clock stood
    std::vector<int> by;      // who paused
    friend bool operator==(const Hold&, const Hold&) = default;
  };
  struct Machine {
    std::unique_ptr<Lockstep> lock;
    std::unique_ptr<net::SharedPause> pause;
    std::uint32_t clock = 0;
    std::uint64_t due = 0;                          // the real time of the next step
    std::map<std::uint32_t, std::string> admitted;  // what each admission gave
    std::uint64_t stalled = 0;                      // ms the clock could not move
    std::uint64_t heldMs = 0;                       // ms held in pauses
    bool held = false;
    std::vector<Hold> holds;  // each hold, as it began
    std::vector<std::uint32_t> resumedAt;  // the clock as each hold ended
  };

  // Keys typed on a machine at a real time.
  void Type(int seat, std::uint64_t at, std::string bytes) { typing[at].push_back({seat, std::move(bytes)}); }
  // What a machine's Pause key or focus asks for at a real time.
  void Ask(int seat, std::uint64_t at, SharedHold::Ask ask) { asks[at].push_back({seat, ask}); }

  void Run(std::uint64_t ms) {
    for (const std::uint64_t end = net.now + ms; net.now < end; ++net.now) {
      for (std::size_t s = 0; s < machines.size(); ++s) {
        Machine& m = machines[s];
        if (net.dead[static_cast<int>(s)] || m.lock->Ended()) continue;
        // The machine's own time runs with real time, up to its next
        // admission; a hold takes none of it.
        const auto own =
            static_cast<std::uint32_t>(m.clock + Step - std::min<std::uint64_t>(Step, m.due - std::min(m.due, net.now)));
        for (const auto& [seat, bytes] : typing[net.now])
          if (seat == static_cast<int>(s) && !m.held) {
            m.lock->Type(own + Delay, bytes);
            // Due at the first admission at or after its time plus the delay.
            expected[(own + Delay + Step - 1) / Step * Step][s] += bytes;
          }
        m.pause->Saw(own);
        for (const auto& [seat, ask] : asks[net.now])
          if (seat == static_cast<int>(s)) m.pause->Ask(ask);
        m.lock->SetOwnHorizon(own + Delay);
        m.lock->SetBeat(m.clock, Step);
        m.lock->Pump(net.now);
        if (m.held && !m.pause->Holding()) {
          m.held = false;
          m.pause->End();
          m.resumedAt.push_back(m.clock);
        }
        if (!m.held && m.pause->Due(inPlay)) {
          m.pause->Begin();
          m.held = true;
          m.holds.push_back({m.clock, m.pause->Pausers()});
        }
        if (m.held) {
          ++m.heldMs;
          ++m.due;  // the next step as far off as when the hold began
          continue;
        }
        if (m.due <= net.now) {
          if (m.clock + Step < m.lock->Horizon()) {
            m.clock += Step;
            m.due = net.now + Step;
            std::vector<Lockstep::SeatMark> marks;
            if (std::string b = m.lock->Admit(m.clock, &marks); !b.empty()) m.admitted[m.clock] = b;
            m.pause->Admitted(m.clock, marks);
          } else {
            ++m.stalled;
            m.lock->Waiting(m.clock + Step);
          }
        }
      }
    }
  }

  // What every machine should admit: each key at the first admission at or
  // after its own machine's time plus the delay, seat by seat.
  std::map<std::uint32_t, std::string> Expected() const {
    std::map<std::uint32_t, std::string> joined;
    for (const auto& [t, seats] : expected)
      for (const std::string& bytes : seats) joined[t] += bytes;
    return joined;
  }

  const std::uint32_t Step, Delay;
  FakeNetwork net;
  std::vector<Machine> machines;
  std::map<std::uint32_t, std::array<std::string, 3>> expected;
  std::map<std::uint64_t, std::vector<std::pair<int, std::string>>> typing;
  std::map<std::uint64_t, std::vector<std::pair<int, SharedHold::Ask>>> asks;
  bool inPlay = true;  // the waits are play's, which a lost focus holds too
};

// Every machine admits the same bytes at the same times, seat by seat, each
// at the first admission at or after its time plus the delay.
TEST(Lockstep, EveryMachineAdmitsTheSameKeysAtTheSameTimes) {
  Game game(3);
  game.Type(0, 1000, "a");
  game.Type(1, 1000, "b");
  game.Type(2, 1000, "c");
  game.Type(2, 1301, std::string("\0H", 2));
  game.Run(3000);
  ASSERT_GE(game.Expected().size(), 2u);
  for (const auto& m : game.machines) {
    EXPECT_EQ(m.admitted, game.Expected());
    EXPECT_GT(m.clock, 2500u) << "the clocks keep moving";
  }
}

// Lost packets are sent again: with a fifth of the keys messages lost each
// way, every key still comes, to the same admission everywhere.
TEST(Lockstep, LostMessagesAreSentAgain) {
  Game game(3);
  game.net.loss = 0.2;
  for (std::uint64_t t = 500; t < 8000; t += 37) game.Type(static_cast<int>(t % 3), t, std::string(1, 'a' + t % 26));
  game.Run(10000);
  ASSERT_FALSE(game.machines[0].admitted.empty());
  for (const auto& m : game.machines) EXPECT_EQ(m.admitted, game.machines[0].admitted);
  std::size_t bytes = 0;
  for (const auto& [t, b] : game.machines[0].admitted) bytes += b.size();
  EXPECT_EQ(bytes, (8000 - 500 + 36) / 37);
}

// A guest cut off for three seconds stalls everyone, named as the seat waited
// for; when the link is back the game goes on and no one is dropped.
TEST(Lockstep, APartitionStallsNamingTheSeatAndResumes) {
  Game game(3);
  game.Run(1000);
  game.net.cut[2] = true;
  game.Run(3000);
  EXPECT_EQ(game.machines[0].lock->SeatWaitedFor(game.machines[0].clock + game.Step), 2);
  EXPECT_EQ(game.machines[1].lock->SeatWaitedFor(game.machines[1].clock + game.Step), 2);
  EXPECT_GT(game.machines[0].stalled, 2500u);
  const std::uint32_t stalledAt = game.machines[0].clock;
  game.net.cut[2] = false;
  game.Type(1, 4500, "x");
  game.Run(2000);
  for (const auto& m : game.machines) {
    EXPECT_GT(m.clock, stalledAt + 1000);
    EXPECT_FALSE(m.lock->Ended());
    EXPECT_EQ(m.admitted.size(), 1u);
  }
  EXPECT_FALSE(game.machines[0].lock->Dropped(2));
}

// Ten seconds of silence drop the seat: the others play on with its keys up
// to where they ended, and the dropped guest, hearing again, stops.
TEST(Lockstep, ASilentGuestIsDroppedAndTheOthersPlayOn) {
  Game game(3);
  game.Type(2, 500, "z");
  game.Run(1000);
  game.net.dead[2] = true;
  game.net.cut[2] = true;
  game.Run(11000);
  EXPECT_TRUE(game.machines[0].lock->Dropped(2));
  EXPECT_TRUE(game.machines[1].lock->Dropped(2));
  const std::uint32_t at = game.machines[0].clock;
  game.Type(1, 12500, "y");
  game.Run(2000);
  for (int s : {0, 1}) {
    const auto& m = game.machines[static_cast<std::size_t>(s)];
    EXPECT_GT(m.clock, at + 1500) << "seat " << s << " plays on";
    EXPECT_EQ(m.admitted.size(), 2u);
    EXPECT_EQ(m.admitted.begin()->second, "z");
    EXPECT_EQ(m.admitted, game.machines[0].admitted);
  }
  // Back, it hears no more of the game and ends on the silence.
  game.net.dead[2] = false;
  game.net.cut[2] = false;
  game.Run(11000);
  ASSERT_TRUE(game.machines[2].lock->Ended());
}

// The host leaving: a guest plays to the host's last horizon, then ends;
// two guests end too, though each then waits for the other's keys, which
// only the host relayed.
TEST(Lockstep, TheHostLeavingEndsTheGuestsWhereItsKeysEnd) {
  for (const int seats : {2, 3}) {
    SCOPED_TRACE(seats);
    Game game(seats);
    game.Type(0, 1000, "q");
    game.Run(1500);
    game.machines[0].lock->LeaveGame();
    game.net.dead[0] = true;
    const std::uint32_t last = game.machines[0].lock->OwnHorizon();
    game.Run(2500);
    for (int s = 1; s < seats; ++s) {
      const auto& guest = game.machines[static_cast<std::size_t>(s)];
      ASSERT_TRUE(guest.lock->Ended());
      EXPECT_EQ(guest.admitted, game.Expected());
      EXPECT_EQ(guest.admitted.size(), 1u);
      // Alone, a guest gets as far as the host's keys; two wait for each other too.
      if (seats == 2) {
        EXPECT_GE(guest.clock + game.Step, last);
      }
    }
    EXPECT_TRUE(game.net.At(0).closed);
  }
}

// A hash that differs stops the game on both machines, naming the time.
TEST(Lockstep, DifferentStateHashesStopTheGameNamingTheTime) {
  Game game(2);
  game.Run(100);
  game.machines[0].lock->NoteHash(1000, 11);
  game.machines[1].lock->NoteHash(1000, 11);
  game.machines[0].lock->NoteHash(2000, 12);
  game.machines[1].lock->NoteHash(2000, 13);
  game.Run(200);
  for (const auto& m : game.machines) {
    ASSERT_TRUE(m.lock->Ended());
  }
  EXPECT_NE(game.machines[0].lock->Ended()->message.find("2000"), std::string::npos);
}

// A guest can speak only for its own seat, and only as a keyboard can: keys
// for another seat, keys before a horizon it gave, or a flood at one time are
// refused and change nothing.
TEST(Lockstep, AGuestCannotForgeOrFloodKeys) {
  Game game(2);
  game.Run(200);
  auto& hostLink = game.net.At(1);
  const auto send = [&](const net::KeyStream& m) {
    hostLink.Send(0, net::Encode(net::KeyMessage{{m}, {}}), net::Transport::Delivery::Unreliable);
    game.Run(100);
  };
  const std::uint64_t before = game.machines[0].lock->Refused();
  send(net::KeyStream{0, 0, 5000, {{400, "x"}}});  // the host's own seat
  const std::uint32_t horizon = game.machines[1].lock->OwnHorizon();
  send(net::KeyStream{1, 0, horizon, {{horizon - 200, "x"}}});  // behind what it promised
  std::vector<net::KeyRecord> flood(5, {horizon + 100, "abcd"});
  send(net::KeyStream{1, 0, horizon + 200, flood});
  EXPECT_EQ(game.machines[0].lock->Refused(), before + 3);
  game.Run(1000);
  EXPECT_TRUE(game.machines[0].admitted.empty());
}

// What travels while no one types is mostly how far each seat's keys are in:
// at the slowest and a fast speed, with a round trip of 80 ms, 2 % loss and
// a delay that covers a key's way, every machine sends under 2 kB a second
// and the clocks are held under 2 % of the time at Speed 1, under 1 % at
// Speed 5: with the guests linked directly and a delay of one leg and one
// QuietGap, and with the host relaying between them and a delay of two legs
// and two QuietGaps, as a host chooses them.
TEST(Lockstep, AQuietGameSendsLittleAndSeldomWaits) {
  // Speed 1 and Speed 5, and the most of ten seconds the clocks may be held.
  const struct {
    std::uint32_t step;
    std::uint64_t held;
    std::uint8_t direct;
  } speeds[] = {{15, 200, 0b110}, {75, 100, 0b110}, {15, 200, 0}, {75, 100, 0}};
  for (const auto [step, held, direct] : speeds) {
    SCOPED_TRACE(::testing::Message() << "step " << step << (direct ? ", linked" : ", relayed"));
    const std::uint32_t delay = direct ? 40 + net::QuietGap : 2 * 40 + 2 * net::QuietGap;
    Game game(3, 40, step, delay, direct);
    game.net.loss = 0.02;
    game.Run(1000);
    std::vector<std::uint64_t> sent, stalled;
    for (const auto& m : game.machines) {
      sent.push_back(m.lock->BytesSent());
      stalled.push_back(m.stalled);
    }
    game.Type(1, 5000, "a");
    game.Type(2, 7000, "b");
    game.Run(10000);
    for (std::size_t s = 0; s < game.machines.size(); ++s) {
      const auto& m = game.machines[s];
      EXPECT_LT((m.lock->BytesSent() - sent[s]) / 10, 2000u) << "seat " << s;
      EXPECT_LT(m.stalled - stalled[s], held) << "seat " << s;
      EXPECT_EQ(m.admitted, game.Expected());
    }
  }
}

// Two guests linked directly: each key reaches the other guest in one leg,
// not the two through the host, so a delay of one leg and a margin keeps the
// clocks going where the relayed game, at the same delay, waits at every
// key; and the host relays nothing between them.
TEST(Lockstep, LinkedGuestsSendTheirKeysStraightToEachOther) {
  std::map<bool, std::uint64_t> stalls, hostSent;
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked);
    Game game(3, 40, 50, 40 + net::QuietGap, linked ? 0b110 : 0);
    for (std::uint64_t t = 500; t < 6000; t += 100) game.Type(1 + static_cast<int>(t / 100 % 2), t, std::string(1, 'a' + t % 26));
    game.Run(7000);
    ASSERT_FALSE(game.Expected().empty());
    for (const auto& m : game.machines) {
      EXPECT_EQ(m.admitted, game.Expected());
      stalls[linked] = std::max(stalls[linked], m.stalled);
    }
    hostSent[linked] = game.machines[0].lock->BytesSent();
    EXPECT_EQ(game.machines[1].lock->ViaHost(2), !linked);
  }
  EXPECT_LT(stalls[true], 100u);
  EXPECT_GT(stalls[false], 5 * stalls[true] + 500);
  EXPECT_LT(hostSent[true], hostSent[false] * 3 / 4);
}

// A direct link that goes silent (one guest's port blocked) or comes back:
// the host relays the keys between them while it is down, every key still
// comes to the same admission everywhere, and the link takes over again
// once it speaks. No seat is dropped.
TEST(Lockstep, ASilentDirectLinkFallsBackToTheHostsRelay) {
  Game game(3, 40, 50, 40 + net::QuietGap, 0b110);
  for (std::uint64_t t = 500; t < 9000; t += 70) game.Type(1 + static_cast<int>(t / 70 % 2), t, std::string(1, 'a' + t % 26));
  game.Run(1000);
  game.net.cutDirect = true;
  game.Run(3000);
  EXPECT_TRUE(game.machines[1].lock->ViaHost(2));
  EXPECT_TRUE(game.machines[2].lock->ViaHost(1));
  const std::uint32_t cutAt = game.machines[0].clock;
  game.Run(2000);
  EXPECT_GT(game.machines[0].clock, cutAt + 1500) << "the relayed game goes on";
  game.net.cutDirect = false;
  game.Run(4000);
  EXPECT_FALSE(game.machines[1].lock->ViaHost(2));
  EXPECT_FALSE(game.machines[2].lock->ViaHost(1));
  for (const auto& m : game.machines) {
    EXPECT_EQ(m.admitted, game.Expected());
    EXPECT_FALSE(m.lock->Ended());
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(m.lock->Dropped(s));
  }
}

// A guest whose link to the host is cut types a key that reaches only the
// other guest, which admits it, and is then gone for good: the host drops
// it after the silence and takes that key from the other guest, so both
// machines go on having admitted the same keys.
TEST(Lockstep, ADroppedGuestsLastKeysTakenOnlyDirectlyStayInTheGame) {
  Game game(3, 40, 50, 100, 0b110);
  game.Type(2, 500, "a");
  game.Run(1000);
  game.net.cut[2] = true;
  game.Type(2, 1010, "k");
  game.Run(300);
  ASSERT_NE(game.machines[1].admitted.rbegin()->second.find('k'), std::string::npos) << "the other guest admitted it";
  game.net.dead[2] = true;
  game.net.cutDirect = true;
  game.Type(1, 13000, "z");
  game.Run(14000);
  EXPECT_TRUE(game.machines[0].lock->Dropped(2));
  for (int s : {0, 1}) {
    const auto& m = game.machines[static_cast<std::size_t>(s)];
    EXPECT_FALSE(m.lock->Ended()) << "seat " << s;
    EXPECT_GT(m.clock, 4000u) << "seat " << s << " plays on after ten seconds held";
  }
  EXPECT_EQ(game.machines[0].admitted, game.machines[1].admitted);
  std::string keys;
  for (const auto& [t, b] : game.machines[0].admitted) keys += b;
  EXPECT_EQ(keys, "akz");
}

// Over its own link a guest speaks only for its own seat: keys for the host
// or for the receiver, and a host's word sent by a guest, are refused.
TEST(Lockstep, AGuestsDirectLinkCarriesOnlyItsOwnKeys) {
  Game game(3, 40, 50, 100, 0b110);
  game.Run(300);
  const std::uint64_t before = game.machines[2].lock->Refused();
  for (const int seat : {0, 2})
    game.net.At(1).Send(2, net::Encode(net::KeyMessage{{net::KeyStream{static_cast<std::uint8_t>(seat), 0, 5000, {{400, "x"}}}}, {}}),
                        net::Transport::Delivery::Unreliable);
  game.net.At(1).Send(2, net::Encode(net::Leave{0, 0, 0, net::Leave::Why::Left}), net::Transport::Delivery::Reliable);
  game.Run(100);
  EXPECT_EQ(game.machines[2].lock->Refused(), before + 3);
  // A guest cannot have the host stop relaying a seat it has no link with.
  Game relayed(3);
  relayed.Run(300);
  const std::uint64_t hostBefore = relayed.machines[0].lock->Refused();
  relayed.net.At(1).Send(0, net::Encode(net::Path{2, true, 0}), net::Transport::Delivery::Reliable);
  relayed.Type(2, 500, "q");
  relayed.Run(1000);
  EXPECT_EQ(relayed.machines[0].lock->Refused(), hostBefore + 1);
  EXPECT_EQ(relayed.machines[1].admitted, relayed.Expected());
  game.Run(1000);
  for (const auto& m : game.machines) EXPECT_TRUE(m.admitted.empty());
}

// A guest's Pause holds every machine at the same step of the clock, named
// as the one who paused, for as long as it takes: the link talks on, so no
// one is dropped in a pause longer than the silence that drops a seat.
// Another seat's Pause ends it, and every machine goes on from the same
// step with the same keys, those typed just before the pause too.
TEST(SharedPause, AGuestsPauseHoldsEverySeatAtOneStepUntilASeatEndsIt) {
  Game game(3);
  game.Type(0, 990, "a");
  game.Ask(1, 1000, SharedHold::Ask::Pause);
  game.Type(2, 1010, "b");
  game.Run(2000);
  const std::uint32_t heldAt = game.machines[0].clock;
  for (const auto& m : game.machines) {
    ASSERT_EQ(m.holds.size(), 1u);
    EXPECT_EQ(m.holds[0], (Game::Hold{heldAt, {1}}));
    EXPECT_TRUE(m.held);
  }
  game.Run(net::SilenceLimit + 5000);
  for (const auto& m : game.machines) {
    EXPECT_EQ(m.clock, heldAt) << "a clock moved in the pause";
    EXPECT_FALSE(m.lock->Ended());
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(m.lock->Dropped(s)) << "seat " << s << " dropped in a pause";
  }
  game.Ask(2, game.net.now, SharedHold::Ask::Pause);  // ends it, as the held Pause key does
  game.Type(0, game.net.now + 500, "c");
  game.Run(3000);
  for (const auto& m : game.machines) {
    EXPECT_FALSE(m.held);
    EXPECT_EQ(m.resumedAt, std::vector<std::uint32_t>{heldAt});
    EXPECT_GT(m.clock, heldAt + 2000);
    EXPECT_EQ(m.admitted, game.machines[0].admitted);
  }
  std::string keys;
  for (const auto& [t, b] : game.machines[0].admitted) keys += b;
  EXPECT_EQ(keys, "abc") << "a key around the pause was lost";
}

// A seat silent in a pause is still dropped after ten seconds. A pause ends
// with its pauser gone; a pause by a seat still there holds on until it or
// another ends it.
TEST(SharedPause, ASilentSeatIsDroppedInAPauseAndItsPauseEndsWithIt) {
  for (const int pauser : {1, 2}) {
    SCOPED_TRACE(pauser);
    Game game(3);
    game.Ask(pauser, 1000, SharedHold::Ask::Pause);
    game.Run(2000);
    const std::uint32_t heldAt = game.machines[0].clock;
    game.net.dead[2] = true;
    game.net.cut[2] = true;
    game.Run(net::SilenceLimit + 2000);
    for (int s : {0, 1}) {
      const auto& m = game.machines[static_cast<std::size_t>(s)];
      EXPECT_TRUE(m.lock->Dropped(2));
      EXPECT_EQ(m.holds.size(), 1u);
      EXPECT_EQ(m.held, pauser == 1) << "seat " << s;
      if (pauser == 1) EXPECT_EQ(m.clock, heldAt);
      else EXPECT_GT(m.clock, heldAt + 1000) << "a pause outlived its pauser";
    }
  }
}

// A lost focus pauses only play: lost and back in a menu, no pause comes;
// lost in play, every machine holds, and only the seat whose focus it was
// ends it with a key (any seat still may with Pause).
TEST(SharedPause, ALostFocusPausesOnlyPlayAndItsSeatsKeyEndsIt) {
  Game game(3);
  game.inPlay = false;
  game.Ask(2, 500, SharedHold::Ask::FocusLost);
  game.Ask(2, 900, SharedHold::Ask::FocusBack);
  game.Run(1500);
  game.inPlay = true;
  game.Run(1000);
  for (const auto& m : game.machines) EXPECT_TRUE(m.holds.empty()) << "a focus back before play still paused it";

  game.Ask(2, 3000, SharedHold::Ask::FocusLost);
  game.Run(1000);
  for (std::size_t s = 0; s < 3; ++s) {
    const auto& m = game.machines[s];
    ASSERT_TRUE(m.held);
    EXPECT_EQ(m.holds[0].by, std::vector<int>{2});
    EXPECT_EQ(m.pause->ForOwnFocus(), s == 2) << "only its own seat's key ends a lost focus's pause";
  }
  game.Ask(2, game.net.now + 500, SharedHold::Ask::Resume);  // a key there, its focus back
  game.Run(1000);
  for (const auto& m : game.machines) {
    EXPECT_FALSE(m.held);
    EXPECT_EQ(m.resumedAt, game.machines[0].resumedAt);
  }
}

// Marks travel as records of the key stream: refused past the few a seat
// may have at one time, never admitted as key bytes.
TEST(SharedPause, PauseMarksAreCappedAndNeverKeys) {
  Game game(2);
  game.Run(200);
  const std::uint32_t horizon = game.machines[1].lock->OwnHorizon();
  std::vector<net::KeyRecord> flood(net::MaxBytesPerAdmission + 1, {horizon + 100, {}, net::PauseMark::Pause});
  const std::uint64_t before = game.machines[0].lock->Refused();
  game.net.At(1).Send(0, net::Encode(net::KeyMessage{{net::KeyStream{1, 0, horizon + 200, flood}}, {}}), net::Transport::Delivery::Unreliable);
  game.Run(100);
  EXPECT_EQ(game.machines[0].lock->Refused(), before + 1);
  game.machines[1].lock->Mark(0, net::PauseMark::Pause);
  game.Run(1000);
  EXPECT_TRUE(game.machines[0].admitted.empty());
  EXPECT_EQ(game.machines[0].holds.size(), 1u);
}

}  // namespace
