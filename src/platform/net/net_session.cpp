#include "platform/net/net_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace net {

namespace {

std::uint64_t Fnv(std::uint64_t h, const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ULL;
  return h;
}

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::uint64_t MachineHash() {
  Machine& m = TheMachine();
  std::uint64_t h = 0xcbf29ce484222325ULL;
  h = Fnv(h, m.graphics.pixels.data(), m.graphics.pixels.size());
  for (const Rgb6& c : m.graphics.palette) {
    const std::array<std::uint8_t, 3> rgb{c.red, c.green, c.blue};
    h = Fnv(h, rgb.data(), rgb.size());
  }
  Pcg32 random = m.random;
  const std::array<std::uint32_t, 2> next{random.Next(), random.Next()};
  h = Fnv(h, reinterpret_cast<const std::uint8_t*>(next.data()), sizeof next);
  KeyBuffer keys = m.keys;
  while (!keys.Empty()) {
    const std::uint8_t b = keys.Pop();
    h = Fnv(h, &b, 1);
  }
  return h;
}

std::string SeatName(int seat) {
  return seat == 0 ? std::string("the host") : "guest " + std::to_string(seat);
}

std::string SeatNames(const std::vector<int>& seats) {
  std::string names;
  for (std::size_t i = 0; i < seats.size(); ++i) {
    if (i > 0) names += i + 1 == seats.size() ? " and " : ", ";
    names += SeatName(seats[i]);
  }
  return names;
}

void Say(const std::string& line) { std::fprintf(stderr, "kiemurakilpa: %s\n", line.c_str()); }

NetSession::NetSession(std::unique_ptr<Transport> transport, int seat, int seats, std::array<int, MaxSeats> peers,
                       std::uint8_t direct, std::uint32_t delay, KeyTranslation translate)
    : transport_(std::move(transport)),
      lock_(*transport_, seat, seats, peers, direct),
      delay_(delay),
      pause_(lock_, delay),
      translate_(translate),
      start_(SteadyMs()) {
  SetTitle();
}

std::uint64_t NetSession::RealMs() const { return SteadyMs() - start_ + 1; }

void NetSession::Typed(std::uint64_t own, std::string_view typed) {
  const std::string bytes = translate_ ? translate_(typed, lock_.Seat(), lock_.Seats()) : std::string(typed);
  // A key of many bytes goes in records of a few, all at its time.
  for (std::size_t at = 0; at < bytes.size(); at += MaxRecordBytes)
    lock_.Type(static_cast<std::uint32_t>(own + delay_), std::string_view(bytes).substr(at, MaxRecordBytes));
}

void NetSession::Look(std::uint64_t own) {
  pause_.Saw(own);
  lock_.SetOwnHorizon(static_cast<std::uint32_t>(std::min<std::uint64_t>(own + delay_, Never - 1)));
  lock_.Pump(RealMs());
  ThrowIfEnded();
  ReportDrops();
}

bool NetSession::KeyDue(std::uint64_t own) {
  const auto next = lock_.NextKeyTime();
  if (next && *next < lock_.Horizon() && own >= *next) return true;
  if (next && own >= *next) Stalled(*next);
  // A guest whose host has left goes no further than the host's keys.
  lock_.Waiting(static_cast<std::uint32_t>(std::min<std::uint64_t>(own, Never - 1)));
  ThrowIfEnded();
  return false;
}

bool NetSession::Ready(std::uint64_t time) {
  lock_.Pump(RealMs());
  ThrowIfEnded();
  if (time < lock_.Horizon()) {
    // Only a timed wait asks: its length counted once, for the figures,
    // whichever backend's clock waits.
    if (time > timedTo_) {
      stepsMs_ += time - std::min(time, clock_);
      timedTo_ = time;
    }
    return true;
  }
  if (!blockedSince_) blockedSince_ = RealMs();
  Stalled(time);
  return false;
}

void NetSession::Stalled(std::uint64_t at) {
  lock_.Waiting(static_cast<std::uint32_t>(at));
  ThrowIfEnded();
  const std::uint64_t now = RealMs();
  if (!stalledSince_) stalledSince_ = now;
  const int seat = lock_.SeatWaitedFor(static_cast<std::uint32_t>(at));
  if (now - *stalledSince_ > 1000 && seat >= 0 && seat != reportedStall_) {
    reportedStall_ = seat;
    Tell("waiting for " + SeatName(seat));
    SetTitle();
  }
}

void NetSession::ThrowIfEnded() const {
  if (const auto& end = lock_.Ended()) throw NetGameEnded{end->message};
}

void NetSession::Admit(AdmittedKeys local) {
  const std::uint64_t t = local.time;
  // The game steps on as it just did: the others' clocks will ask for the
  // times of that beat, so the horizon passing one goes out at once.
  if (t > clock_ && t < Never)
    lock_.SetBeat(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(std::min<std::uint64_t>(t - clock_, Never)));
  clock_ = t;
  if (blockedSince_) stalledMs_ += RealMs() - *blockedSince_;
  blockedSince_.reset();
  stalledSince_.reset();
  if (reportedStall_ >= 0) {
    reportedStall_ = -1;
    SetTitle();
    // The stall named is over: the delay stands there again.
    if (news_) news_("input delay " + std::to_string(delay_) + " ms");
  }
  // Every seat's keys of this time reach the game as the one record of it;
  // what was typed here is among them, typed into the lockstep before.
  std::vector<Lockstep::SeatMark> marks;
  AdmitKeys({t, lock_.Admit(static_cast<std::uint32_t>(t), &marks)});
  pause_.Admitted(static_cast<std::uint32_t>(t), marks);
  while (nextHash_ <= clock_) {
    lock_.NoteHash(static_cast<std::uint32_t>(nextHash_), MachineHash());
    nextHash_ += 1000;
  }
}

std::uint64_t NetSession::KeyWaitLength(std::int64_t) {
  const auto next = lock_.NextKeyTime();
  return next && *next > clock_ ? *next - clock_ : 1;
}

void NetSession::HoldBegun() {
  pause_.Begin();
  heldSince_ = RealMs();
  Tell("paused by " + SeatNames(pause_.Pausers()) + " at " + std::to_string(clock_) + " ms of the game's clock");
  SetTitle();
}

void NetSession::HoldEnded() {
  const bool begun = pause_.Begun();
  pause_.End();
  if (!begun) return;
  const std::uint64_t tenths = (RealMs() - heldSince_ + 50) / 100;
  Tell("the pause ended after " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
       " s; the game goes on from " + std::to_string(clock_) + " ms of its clock");
  SetTitle();
}

void NetSession::ReportDrops() {
  for (int s = 0; s < lock_.Seats(); ++s)
    if (lock_.Dropped(s) && !droppedSaid_[static_cast<std::size_t>(s)]) {
      droppedSaid_[static_cast<std::size_t>(s)] = true;
      Tell(SeatName(s) + " was dropped from the game");
      SetTitle();
    }
}

void NetSession::Tell(const std::string& line) {
  Say(line);
  if (news_) news_(line);
}

void NetSession::SetTitle() {
  title_ = "net game as " + SeatName(lock_.Seat()) + ", input delay " + std::to_string(delay_) + " ms";
  if (pause_.Begun()) title_ += ", paused by " + SeatNames(pause_.Pausers());
  if (reportedStall_ >= 0) title_ += ", waiting for " + SeatName(reportedStall_);
  for (int s = 0; s < lock_.Seats(); ++s)
    if (droppedSaid_[static_cast<std::size_t>(s)]) title_ += ", " + SeatName(s) + " dropped";
}

void NetSession::LeaveGame() {
  if (lock_.Ended() == std::nullopt && !left_)
    Say("net game: input delay " + std::to_string(delay_) + " ms; stalled " + std::to_string(stalledMs_) + " ms in " +
        std::to_string(stepsMs_) + " ms of timed waits; sent " + std::to_string(lock_.BytesSent()) + " bytes in " +
        std::to_string(RealMs()) + " ms");
  left_ = true;
  lock_.LeaveGame();
}

}  // namespace net
