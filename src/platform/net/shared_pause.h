// A net game's pause, decided once for every seat: a seat's Pause key or
// lost focus travels as a mark of its key stream and is admitted at one
// time of the game's clock everywhere; every machine holds at its next wait
// (a lost focus's pause at its next wait of play), and none moves its clock
// until some seat ends the pause. The hold costs no game time, so the game
// stays the same everywhere however long each machine holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine/pause_state.h"
#include "platform/net/lockstep.h"

namespace net {

class SharedPause {
 public:
  SharedPause(Lockstep& lock, std::uint32_t delay) : lock_(lock), delay_(delay) {}

  // This machine's own game time now: a mark asked for goes at it plus the delay.
  void Saw(std::uint64_t own) { own_ = own; }
  void Ask(SharedHold::Ask ask);
  // The marks admitted at one time of the clock, in the order admitted.
  void Admitted(std::uint32_t time, const std::vector<Lockstep::SeatMark>& marks);

  bool Due(bool inPlay) const;
  void Begin();
  // Begun, and ended by no seat: no resume is in, and a seat that paused is
  // still in the game.
  bool Holding() const;
  bool ForOwnFocus() const;
  void End();

  bool Begun() const { return hold_ && hold_->begun; }
  // The game time the hold was admitted at, while there is one.
  std::optional<std::uint32_t> HoldTime() const;
  // The seats whose pause it is, in seat order.
  std::vector<int> Pausers() const;

 private:
  struct Hold {
    std::uint32_t at = 0;
    std::array<bool, MaxSeats> key{}, focus{};  // the seats that asked, by Pause or by a lost focus
    bool begun = false;
  };
  bool Asked(int seat) const { return hold_->key[static_cast<std::size_t>(seat)] || hold_->focus[static_cast<std::size_t>(seat)]; }
  void Mark(PauseMark mark, std::uint32_t hold = 0);

  Lockstep& lock_;
  std::uint32_t delay_;
  std::uint64_t own_ = 0;
  std::optional<Hold> hold_;
  bool pauseSent_ = false;   // this seat's Pause mark is on its way, not yet admitted
  bool focusSent_ = false;   // and its lost focus's
  bool resumedHere_ = false; // this seat ended the hold begun
};

}  // namespace net
