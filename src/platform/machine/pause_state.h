// When the game is held in a pause, for every backend that pauses. The Pause
// key holds any wait and releases it again; a lost focus holds only the
// waits of play (delays and key checks, not a menu waiting for a key), and a
// key pressed once the focus is back releases it, that key not typed.
//
// In a shared game (a net game) the same keys only ask: the pause is an
// event of the shared key stream, admitted at one time of the game's clock
// on every machine, and every machine holds at the same wait after it. Any
// seat's Pause key ends it, and so does a key of the seat whose lost focus
// began it, once its focus is back.
#pragma once

// The shared side of a pause: where every machine's asks meet and the hold
// is decided for all.
class SharedHold {
 public:
  enum class Ask { Pause, FocusLost, FocusBack, Resume };
  virtual ~SharedHold() = default;
  virtual void AskHold(Ask ask) = 0;
  // A pause admitted is due in this wait (a lost focus's in a wait of play only).
  virtual bool HoldDue(bool inPlay) const = 0;
  virtual void HoldBegun() = 0;
  // The hold begun goes on: no seat has ended it.
  virtual bool Holding() const = 0;
  // The hold began for this machine's lost focus among others: a key here ends it.
  virtual bool HeldForOwnFocus() const = 0;
  virtual void HoldEnded() = 0;
};

class PauseState {
 public:
  // A shared game's pause from now on; nullptr: this machine's own. A focus
  // lost before the shared game began (in its lobby) and not back is asked
  // for at once, as one lost in play is: the game starts held for everyone.
  void Share(SharedHold* shared) {
    shared_ = shared;
    if (shared_ != nullptr && focusLost_) shared_->AskHold(SharedHold::Ask::FocusLost);
  }

  // The Pause key, or Space in a watched replay.
  void PauseKey() {
    if (shared_ != nullptr) shared_->AskHold(Paused() ? SharedHold::Ask::Resume : SharedHold::Ask::Pause);
    else if (paused_) paused_ = false;
    else requested_ = true;
  }
  void FocusLost() {
    if (!paused_) focusPause_ = true;
    focusLost_ = true;
    if (shared_ != nullptr && !Paused()) shared_->AskHold(SharedHold::Ask::FocusLost);
  }
  void FocusBack() {
    focusLost_ = false;
    if (!paused_) focusPause_ = false;  // lost and back while no play waited
    if (shared_ != nullptr) shared_->AskHold(SharedHold::Ask::FocusBack);
  }
  // A key went down while the game is held: true when it ends the pause of
  // a lost focus. Such a key is never the game's.
  bool KeyEndsPause() {
    if (shared_ != nullptr) {
      if (!Paused() || !shared_->HeldForOwnFocus() || focusLost_) return false;
      shared_->AskHold(SharedHold::Ask::Resume);
      return true;
    }
    if (!paused_ || !focusPause_ || focusLost_) return false;
    paused_ = false;
    return true;
  }
  // A wait of play (inPlay) or another one should hold the game now.
  bool Due(bool inPlay) const {
    if (shared_ != nullptr) return shared_->HoldDue(inPlay);
    return requested_ || (inPlay && focusPause_);
  }
  void Begin() {
    requested_ = false;
    paused_ = true;
    if (shared_ != nullptr) shared_->HoldBegun();
  }
  bool Paused() const { return paused_ && (shared_ == nullptr || shared_->Holding()); }
  void End() {
    focusPause_ = false;
    paused_ = false;
    if (shared_ != nullptr) shared_->HoldEnded();
  }
  // The hold ends at once (the program quits from inside it).
  void Release() { paused_ = false; }

 private:
  SharedHold* shared_ = nullptr;
  bool requested_ = false, paused_ = false;
  bool focusPause_ = false, focusLost_ = false;
};
