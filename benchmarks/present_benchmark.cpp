// Presenting the screen through SDL's software renderer (what the window uses
// without a GPU), on SDL's offscreen driver so no display is needed: the
// whole screen changed, and one 8 x 8 cell, at 1 x and scaled.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "platform/machine/graphics.h"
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
    ok = renderer != nullptr && presenter.Start(renderer).empty();
  }
  ~Output() {
    presenter = ScreenPresenter{};
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

void Run(benchmark::State& state, bool wholeScreen) {
  Output out(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!out.ok) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  out.presenter.Present(TakeScreenChanges());
  int colour = 0;
  for (auto _ : state) {
    colour = (colour + 1) & 0xFF;
    if (wholeScreen) {
      SetBkColor(colour);
      ClearDevice();
    } else {
      SetColor(colour);
      for (int y = 100; y < 108; ++y) Line(200, y, 207, y);
    }
    out.presenter.Present(TakeScreenChanges());
  }
}

void BM_PresentWholeScreen(benchmark::State& state) { Run(state, true); }
void BM_PresentOneCell(benchmark::State& state) { Run(state, false); }

// 800 x 600 is 1 x; 1600 x 1200 a whole multiple; 1000 x 750 smoothed from
// 1 x; 2000 x 1500 smoothed from 2 x.
void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& size : {std::pair{800, 600}, {1600, 1200}, {1000, 750}, {2000, 1500}}) b->Args({size.first, size.second});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PresentWholeScreen)->Apply(Sizes);
BENCHMARK(BM_PresentOneCell)->Apply(Sizes);

}  // namespace
