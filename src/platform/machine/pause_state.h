// When the game is held in a pause, for every backend that pauses. The Pause
// key holds any wait and releases it again; a lost focus holds only the
// waits of play (delays and key checks, not a menu waiting for a key), and a
// key pressed once the focus is back releases it, that key not typed.
#pragma once

class PauseState {
 public:
  // The Pause key, or Space in a watched replay.
  void PauseKey() {
    if (paused_) paused_ = false;
    else requested_ = true;
  }
  void FocusLost() {
    if (!paused_) focusPause_ = true;
    focusLost_ = true;
  }
  void FocusBack() {
    focusLost_ = false;
    if (!paused_) focusPause_ = false;  // lost and back while no play waited
  }
  // A key went down while the game is held: true when it ends the pause of
  // a lost focus. Such a key is never the game's.
  bool KeyEndsPause() {
    if (!paused_ || !focusPause_ || focusLost_) return false;
    paused_ = false;
    return true;
  }
  // A wait of play (inPlay) or another one should hold the game now.
  bool Due(bool inPlay) const { return requested_ || (inPlay && focusPause_); }
  void Begin() {
    requested_ = false;
    paused_ = true;
  }
  bool Paused() const { return paused_; }
  void End() { focusPause_ = false; }
  // The hold ends at once (the program quits from inside it).
  void Release() { paused_ = false; }

 private:
  bool requested_ = false, paused_ = false;
  bool focusPause_ = false, focusLost_ = false;
};
