// Presenting the screen through SDL's software renderer (what the window uses
// without a GPU), on SDL's offscreen driver so no display is needed: the
// whole screen changed, and one 8 x 8 cell, at 1 x and scaled.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "platform/machine/graphics.h"
#include "platform/window/frame_presenter.h"
#include "platform/window/shown_screen.h"
#include "platform/window/screen_presenter.h"

namespace {

struct Output {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ScreenPresenter presenter;
  bool ok = false;

  Output(int width, int height) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, width, height, 0);
    if (window == nullptr) return;
    renderer = SDL_CreateRenderer(window, -1, 0);
    ok = renderer != nullptr && presenter.Start(renderer).Ok();
  }
  ~Output() {
    presenter = ScreenPresenter{};
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// What a frame brings: the whole screen anew, as at a level's start (cells
// of 10 x 8 pixels in many colours, a guide line between them, the colours
// moved on each time), or one cell of the field.
void DrawAChange(bool wholeScreen, int colour) {
  if (wholeScreen) {
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; x += 10) {
        SetColor(y % 8 == 7 ? 8 : (colour + x / 10 * 5 + y / 8 * 3 + (x / 10 * (y / 8)) % 7) & 0xFF);
        Line(x, y, x + 8, y);
        SetColor(8);
        Line(x + 9, y, x + 9, y);
      }
    }
  } else {
    SetColor(colour);
    for (int y = 100; y < 106; ++y) Line(200, y, 209, y);
  }
}

void Run(benchmark::State& state, bool wholeScreen) {
  Output out(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!out.ok) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  out.presenter.Present(TakeScreenChanges());
  int colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DrawAChange(wholeScreen, colour = (colour + 1) & 0xFF);
    state.ResumeTiming();
    out.presenter.Present(TakeScreenChanges());
  }
}

void BM_PresentWholeScreen(benchmark::State& state) { Run(state, true); }
void BM_PresentOneCell(benchmark::State& state) { Run(state, false); }

// 800 x 600 is 1 x; 1600 x 1200 a whole multiple; 1000 x 750 and a full
// screen of 1920 x 1080 smoothed from 1 x; 2000 x 1500 smoothed from 2 x.
void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& size : {std::pair{800, 600}, {1600, 1200}, {1000, 750}, {1920, 1080}, {2000, 1500}})
    b->Args({size.first, size.second});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PresentWholeScreen)->Apply(Sizes);
BENCHMARK(BM_PresentOneCell)->Apply(Sizes);

// The window without a renderer: the frame scaled and converted here, the
// rows a change reaches handed to an output that keeps nothing (the X
// server's part is measured by tools/perf-window.sh).
class NoOutput final : public FrameOutput {
 public:
  NoOutput(int width, int height) : width_(width), height_(height) {}
  void Size(int& width, int& height) override {
    width = width_;
    height = height_;
  }
  void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) override {
    benchmark::DoNotOptimize(frame.Pixels());
    benchmark::DoNotOptimize(bands.data());
  }

 private:
  int width_, height_;
};

// As the window does it: what differs from what was shown, then presented.
void RunFrame(benchmark::State& state, void (*draw)(bool, int), bool wholeScreen) {
  FramePresenter presenter(std::make_unique<NoOutput>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  ShownScreen shown;
  const ScreenChanges first = TakeScreenChanges();
  presenter.Present(first, false, true);
  shown.Shown(first, true);
  int colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw(wholeScreen, colour = (colour + 1) & 0xFF);
    state.ResumeTiming();
    const ScreenChanges changes = shown.Differing(TakeScreenChanges());
    presenter.Present(changes);
    shown.Shown(changes, false);
  }
}

// The worst a whole screen can be: no two pixels side by side or one above
// the other alike, so nothing is shared between neighbours.
void SpeckledScreen(int colour) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x) PutPixel(x, y, (colour + x * 7 + y * 13 + x * y % 5) & 0xFF);
}

void BM_FrameWholeScreen(benchmark::State& state) { RunFrame(state, DrawAChange, true); }
void BM_FrameWholeScreenSpeckled(benchmark::State& state) {
  RunFrame(state, [](bool, int colour) { SpeckledScreen(colour); }, true);
}
void BM_FrameOneCell(benchmark::State& state) { RunFrame(state, DrawAChange, false); }
BENCHMARK(BM_FrameWholeScreen)->Apply(Sizes);
BENCHMARK(BM_FrameWholeScreenSpeckled)->Apply(Sizes);
BENCHMARK(BM_FrameOneCell)->Apply(Sizes);

}  // namespace
