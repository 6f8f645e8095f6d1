#pragma once

// The wireframe logo that opens the program: grown from a speck, tumbled and
// settled upright at natural size, then held for six seconds. Any key cuts
// the animation short.
void PlayIntro();

// The pause between two frames of the intro.
inline constexpr unsigned IntroFrameMilliseconds = 16;
// How long the last frame stays on the screen.
inline constexpr unsigned IntroHoldMilliseconds = 6000;

// The logo's motion from one frame to the next: it zooms in without turning
// until its divisor is down to about 0.2, then tumbles about three axes while
// the divisor climbs back to 1.
struct IntroMotion {
  int Turn = 0;   // in the picture plane, whole degrees
  int Tip = 0;    // about the horizontal axis
  int Swing = 0;  // about the vertical axis
  double Divisor = 80.0;  // the screen shows the model at 1 / Divisor of its size
  bool Tumbling = false;

  void Advance();
  bool Finished() const { return Tip >= 541; }
};
