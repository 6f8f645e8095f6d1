// The screen of palette indexes shown through an SDL renderer: only the rows
// that changed are converted and uploaded, and the picture is scaled to the
// largest whole multiple that fits, then smoothly to the output.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/graphics.h"
#include "platform/machine/verdict.h"
#include "platform/window/presenter.h"

struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using SdlTexture = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

class ScreenPresenter final : public Presenter {
 public:
  // Well when ready, otherwise what failed.
  Verdict Start(SDL_Renderer* renderer);
  // Converts the changed rows, draws the picture (and the pause overlay when
  // asked) and presents it.
  void Present(const ScreenChanges& changes, bool pauseOverlay = false, bool whole = false) override;
  // The scaled copy must be drawn again (its contents were lost).
  void Invalidate() override { scaledStale_ = true; }
  // Lets go of the textures without touching SDL (the process is ending).
  void Abandon() override;

 private:
  void Upload(const ScreenChanges& changes);
  bool Intermediate(int multiple);
  void MakeOverlay();

  SDL_Renderer* renderer_ = nullptr;
  // SDL's software renderer draws straight into the window's surface, which
  // keeps what was drawn: at a whole multiple only the changed rows are
  // copied again.
  bool keepsPicture_ = false;
  bool drawnOnce_ = false;
  bool overlayShown_ = false;
  int lastWidth_ = 0, lastHeight_ = 0;
  SdlTexture texture_;  // the screen at 1 x
  SdlTexture scaled_;   // the screen at a whole multiple, when the output needs one
  int scaledMultiple_ = 0;
  bool scaledStale_ = true;
  SdlTexture overlay_;
  int overlayWidth_ = 0, overlayHeight_ = 0;
  std::array<std::uint32_t, 256> colours_{};
};
