// The deadlines of the game's timed waits. Waits follow one another on a
// fixed grid: a wait that the game calls within its period of the last one
// ends a period after that one ended, so the time spent drawing between
// waits is not added to each step. A wait that comes later than that, or
// the first after the grid was left, starts a period from now.
#pragma once

template <class Time>
class StepGrid {
 public:
  template <class Duration>
  Time Next(Time now, Duration period) {
    const bool onGrid = paced_ && now >= last_ && now - last_ < period;
    last_ = (onGrid ? last_ : now) + period;
    paced_ = true;
    return last_;
  }
  // The steps go on from the next wait's own start: after a wait for a key,
  // or a pause.
  void Leave() { paced_ = false; }

 private:
  Time last_{};
  bool paced_ = false;
};
