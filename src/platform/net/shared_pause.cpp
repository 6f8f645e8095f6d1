#include "platform/net/shared_pause.h"

#include <algorithm>


namespace net {

void SharedPause::Mark(PauseMark mark, std::uint32_t hold) {
  lock_.Mark(static_cast<std::uint32_t>(std::min<std::uint64_t>(own_ + delay_, Never - 2)), mark, hold);
}

void SharedPause::Ask(SharedHold::Ask ask) {
  const int seat = lock_.Seat();
  switch (ask) {
    case SharedHold::Ask::Pause:
      if (Begun()) return Ask(SharedHold::Ask::Resume);
      // Asked again before it came: one pause.
      if (pauseSent_ || (hold_ && hold_->key[static_cast<std::size_t>(seat)])) return;
      pauseSent_ = true;
      return Mark(PauseMark::Pause);
    case SharedHold::Ask::FocusLost:
      if (Begun() || focusSent_) return;
      focusSent_ = true;
      return Mark(PauseMark::FocusLost);
    case SharedHold::Ask::FocusBack:
      // Back before the pause began: it is taken back where it is admitted.
      if (focusSent_ || (hold_ && !hold_->begun && hold_->focus[static_cast<std::size_t>(seat)])) {
        focusSent_ = false;
        Mark(PauseMark::FocusBack);
      }
      return;
    case SharedHold::Ask::Resume:
      if (!Holding()) return;
      resumedHere_ = true;
      return Mark(PauseMark::Resume, hold_->at);
  }
}

void SharedPause::Admitted(std::uint32_t time, const std::vector<Lockstep::SeatMark>& marks) {
  for (const Lockstep::SeatMark& m : marks) {
    const auto seat = static_cast<std::size_t>(m.seat);
    if (m.seat == lock_.Seat()) {
      if (m.record.mark == PauseMark::Pause) pauseSent_ = false;
      if (m.record.mark == PauseMark::FocusLost) focusSent_ = false;
    }
    // Nothing is admitted while a hold is on: the clock stands still.
    if (hold_ && hold_->begun) continue;
    switch (m.record.mark) {
      case PauseMark::Pause:
      case PauseMark::FocusLost:
        if (!hold_) hold_ = Hold{time};
        (m.record.mark == PauseMark::Pause ? hold_->key : hold_->focus)[seat] = true;
        break;
      case PauseMark::FocusBack:
        if (!hold_) break;
        hold_->focus[seat] = false;
        if (std::none_of(hold_->key.begin(), hold_->key.end(), [](bool b) { return b; }) &&
            std::none_of(hold_->focus.begin(), hold_->focus.end(), [](bool b) { return b; }))
          hold_.reset();
        break;
      default:
        break;  // a resume ends the hold it names as soon as it is in, never by its time
    }
  }
}

bool SharedPause::Due(bool inPlay) const {
  if (!hold_ || hold_->begun) return false;
  const bool key = std::any_of(hold_->key.begin(), hold_->key.end(), [](bool b) { return b; });
  return key || inPlay;
}

void SharedPause::Begin() {
  if (hold_) hold_->begun = true;
  resumedHere_ = false;
}

bool SharedPause::Holding() const {
  if (!Begun() || resumedHere_ || lock_.Resumed(hold_->at)) return false;
  // A pause whose every asker has been dropped or has left ends with them.
  for (int s = 0; s < lock_.Seats(); ++s)
    if (Asked(s) && !lock_.Dropped(s)) return true;
  return false;
}

bool SharedPause::ForOwnFocus() const { return hold_ && hold_->focus[static_cast<std::size_t>(lock_.Seat())]; }

void SharedPause::End() {
  hold_.reset();
  resumedHere_ = false;
}

std::optional<std::uint32_t> SharedPause::HoldTime() const {
  if (!hold_) return std::nullopt;
  return hold_->at;
}

std::vector<int> SharedPause::Pausers() const {
  std::vector<int> seats;
  if (!hold_) return seats;
  for (int s = 0; s < lock_.Seats(); ++s)
    if (Asked(s)) seats.push_back(s);
  return seats;
}

}  // namespace net
