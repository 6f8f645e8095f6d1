// A net game's session as the game's clock sees it: the keys typed here go
// into the lockstep tagged with this machine's time plus the input delay,
// and the clock moves to a time only once every seat's keys for it are in.
// Plugged into any paced backend's clock as its KeyGate, and into its pause
// as the place where every seat's pause is decided.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/key_admission.h"
#include "platform/machine/pause_state.h"
#include "platform/net/lockstep.h"
#include "platform/net/shared_pause.h"
#include "platform/net/transport.h"

namespace net {

// A net game ended under the game: the host left, the link was lost, or the
// machines disagreed. Thrown through the game code; the program ends with
// status 4.
struct NetGameEnded {
  std::string message;
};
inline constexpr int NetEndStatus = 4;

// A wait looks at the link at least this often, milliseconds.
inline constexpr unsigned LookPeriod = 10;

// What a guest's typed keys become before they travel (see net_game.h).
using KeyTranslation = std::string (*)(std::string_view typed, int seat, int seats);

// What the pictures are made of: the screen, its palette, where the random
// numbers stand and the keys waiting. Compared between the machines.
std::uint64_t MachineHash();

// "the host", "guest 1", "guest 2".
std::string SeatName(int seat);
// "the host", "the host and guest 2", "the host, guest 1 and guest 2".
std::string SeatNames(const std::vector<int>& seats);

// One line on standard error.
void Say(const std::string& line);

class NetSession final : public KeyGate, public SharedHold {
 public:
  // direct: the guest seats linked to each other directly (see Lockstep).
  NetSession(std::unique_ptr<Transport> transport, int seat, int seats, std::array<int, MaxSeats> peers,
             std::uint8_t direct, std::uint32_t delay, KeyTranslation translate);

  // Keys this machine typed at its own time `own`, admitted D later everywhere.
  void Typed(std::uint64_t own, std::string_view bytes) override;
  // No key of this machine comes before own + D; what came is taken in.
  void Look(std::uint64_t own) override;
  bool KeyDue(std::uint64_t own) override;
  bool Ready(std::uint64_t time) override;
  // The clock is at local.time: every seat's keys of then enter the buffer.
  void Admit(AdmittedKeys local) override;
  std::uint64_t KeyWaitLength(std::int64_t waited) override;
  SharedHold* Hold() override { return this; }
  void AskHold(Ask ask) override { pause_.Ask(ask); }
  bool HoldDue(bool inPlay) const override { return pause_.Due(inPlay); }
  // The hold begins and ends here as on every machine: the title and the
  // news say who paused, and when the pause is over.
  void HoldBegun() override;
  bool Holding() const override { return pause_.Holding(); }
  bool HeldForOwnFocus() const override { return pause_.ForOwnFocus(); }
  void HoldEnded() override;
  bool TakesTyping() const override { return true; }
  unsigned LookEvery() const override { return LookPeriod; }
  int WakeHandle() const override { return transport_->Handle(); }
  std::string_view Title() const override { return title_; }

  // Says goodbye, with the game's figures for whoever measures it.
  void LeaveGame();

  Lockstep& Lock() { return lock_; }
  std::uint32_t Delay() const { return delay_; }
  int Seat() const { return lock_.Seat(); }
  int Seats() const { return lock_.Seats(); }
  // Real milliseconds since the session began, from 1.
  std::uint64_t RealMs() const;
  // The clock waits at `time` for some seat's keys: after a second the
  // title names it.
  void Stalled(std::uint64_t time);
  // Ends the game when the lockstep has.
  void ThrowIfEnded() const;
  // The session's news (a stall, a drop, the delay standing again) also go
  // here, where a player without a title bar sees them.
  void SetNews(std::function<void(const std::string&)> news) { news_ = std::move(news); }

 private:
  void ReportDrops();
  void SetTitle();
  void Tell(const std::string& line);

  std::unique_ptr<Transport> transport_;
  Lockstep lock_;
  std::uint32_t delay_;
  SharedPause pause_;
  KeyTranslation translate_;
  std::uint64_t start_;  // steady clock, milliseconds
  std::uint64_t clock_ = 0;  // the game clock at the last admission
  std::uint64_t nextHash_ = 1000;
  std::optional<std::uint64_t> stalledSince_;
  std::optional<std::uint64_t> blockedSince_;  // a timed wait is held past its deadline
  int reportedStall_ = -1;
  std::array<bool, MaxSeats> droppedSaid_{};
  std::uint64_t stalledMs_ = 0, stepsMs_ = 0;
  std::uint64_t timedTo_ = 0;  // the end of the last timed wait counted
  std::uint64_t heldSince_ = 0;  // real milliseconds, when the pause held here began
  bool left_ = false;
  std::string title_;
  std::function<void(const std::string&)> news_;
};

}  // namespace net
