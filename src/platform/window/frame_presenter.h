// The screen shown without a renderer: the window's picture is kept here as
// 32-bit pixels at the window's size, and only the rows of it that a change
// touched are converted and sent to the window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/machine/graphics.h"
#include "platform/machine/pause_overlay.h"
#include "platform/window/presenter.h"
#include "platform/window/window_scale.h"

// Output rows top .. bottom - 1, columns left .. right - 1 of them.
struct RowBand {
  int top = 0, bottom = 0;
  int left = 0, right = 0;
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// The window's picture: the 800 x 600 screen scaled to the largest whole
// multiple that fits and, at other sizes, smoothly from that multiple to the
// window (bilinear), centred with black bars. A change of some rows redraws
// just the output rows they reach.
class ScaledFrame {
 public:
  // The output's size; true when it changed and everything must be drawn.
  bool Resize(int width, int height);
  // Draws the output pixels the changed screen pixels reach (all of them
  // when whole) and returns them as bands of rows, top to bottom, each with
  // the columns any of its rows reaches.
  std::vector<RowBand> Draw(const ScreenChanges& changes, bool whole);
  // The overlay's pixels, each scaled by the whole multiple, over the
  // picture's centre; returns the rows it covers.
  RowBand DrawOverlay(const PauseOverlay& overlay);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::uint32_t* Pixels() const { return pixels_.data(); }
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }

 private:
  // Where an output column or row takes its colour from: two screen
  // columns or rows and the share of the second, 0..256.
  struct Tap {
    int first = 0, second = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> Taps(int outputSize, int screenSize, int multiple, bool exact);
  // The output columns (from the picture's left) that take colour from the screen's columns.
  std::pair<int, int> Reach(ScreenChanges::Columns columns) const;
  void DrawRow(int y, int from, int to);
  // Output row y drawn where its screen rows changed (all of it when all),
  // and added to the bands.
  void DrawOutputRow(std::vector<RowBand>& bands, int y, const ScreenChanges& changes, bool all);
  void FillBars();
  // Screen row `row` smoothed across output columns from .. to - 1 (from the
  // picture's left): kept for the next output row, which mostly reads it too.
  const std::uint32_t* Across(int row, int from, int to);

  int width_ = 0, height_ = 0;
  Scaling s_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Tap> columns_, rows_;
  // Of each screen row, the output rows (from the picture's top) that take
  // colour from it, from .. to - 1.
  std::array<std::pair<int, int>, ScreenHeight> rowReach_{};
  std::array<std::uint32_t, 256> colours_{};
  // The last two rows smoothed across, and which screen row and columns
  // each holds (row -1: none); valid within one Draw.
  struct AcrossRow {
    int row = -1, from = 0, to = 0;
    std::vector<std::uint32_t> pixels;
  };
  std::array<AcrossRow, 2> across_;
  std::size_t lastAcross_ = 0;
};

// Where the frame's pixels go: the window itself.
class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // The window's size in pixels now.
  virtual void Size(int& width, int& height) = 0;
  // Sends the bands of the frame to the window; returns at once.
  virtual void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) = 0;
  virtual void Abandon() {}
};

class FramePresenter final : public Presenter {
 public:
  explicit FramePresenter(std::unique_ptr<FrameOutput> output);
  void Present(const ScreenChanges& changes, bool pauseOverlay = false, bool whole = false) override;
  void Abandon() override;

 private:
  std::unique_ptr<FrameOutput> output_;
  ScaledFrame frame_;
  PauseOverlay overlay_;
  bool overlayShown_ = false;
};

struct SDL_Window;
// The fallback output: SDL's window surface, updated by rectangles.
std::unique_ptr<FrameOutput> SdlSurfaceOutput(SDL_Window* window);
