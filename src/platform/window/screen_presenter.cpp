#include "platform/window/screen_presenter.h"

#include <string_view>

#include "platform/machine/pause_overlay.h"
#include "platform/window/window_scale.h"

Verdict ScreenPresenter::Start(SDL_Renderer* renderer) {
  renderer_ = renderer;
  SDL_RendererInfo info{};
  keepsPicture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                  std::string_view(info.name) == "software";
  texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                   ScreenHeight));
  if (!texture_) return Verdict::Failed(std::string("cannot create the screen texture: ") + SDL_GetError());
  return {};
}

// release() gives the pointers up without running the deleter, which would call SDL. With texture_
// null, a later Present returns at once.
void ScreenPresenter::Abandon() {
  (void)texture_.release();
  (void)scaled_.release();
  (void)overlay_.release();
  renderer_ = nullptr;
}

void ScreenPresenter::Upload(const ScreenChanges& changes) {
  if (changes.palette) colours_ = ArgbColours(ScreenPalette());
  const ScreenBuffer& pixels = ScreenPixels();
  // Each run of changed rows is locked and converted as one rectangle.
  for (int y = 0; y < ScreenHeight;) {
    if (!changes.palette && !changes.rows.test(static_cast<std::size_t>(y))) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < ScreenHeight && (changes.palette || changes.rows.test(static_cast<std::size_t>(end)))) ++end;
    const SDL_Rect rows{0, y, ScreenWidth, end - y};
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_.get(), &rows, &memory, &pitch) == 0) {
      for (int r = y; r < end; ++r) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(memory) + (r - y) * pitch);
        const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(r) * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) out[x] = colours_[in[x]];
      }
      SDL_UnlockTexture(texture_.get());
    }
    y = end;
  }
  if (changes.Any()) scaledStale_ = true;
}

bool ScreenPresenter::Intermediate(int multiple) {
  if (scaled_ && scaledMultiple_ == multiple) return true;
  // A new texture has no picture yet, so it starts stale. If making it fails, scaled_ stays null
  // and the next call tries again.
  scaledMultiple_ = multiple;
  scaledStale_ = true;
  scaled_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  ScreenWidth * multiple, ScreenHeight * multiple));
  if (!scaled_) return false;
  SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
  return true;
}

void ScreenPresenter::Present(const ScreenChanges& changes, bool pauseOverlay, bool whole) {
  if (!texture_) return;
  Upload(changes);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Scaling s = ScalingFor(width, height);
  const SDL_Rect dest{s.x, s.y, s.width, s.height};
  const bool sameOutput = drawnOnce_ && width == lastWidth_ && height == lastHeight_ &&
                          pauseOverlay == overlayShown_ && !pauseOverlay;
  drawnOnce_ = true;
  lastWidth_ = width;
  lastHeight_ = height;
  if (pauseOverlay && !overlayShown_) MakeOverlay();  // the keys and colours as they are now
  overlayShown_ = pauseOverlay;
  if (keepsPicture_ && s.exact && sameOutput && !whole && !changes.palette) {
    // Only the runs of changed rows, each scaled by the whole multiple.
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    for (int y = 0; y < ScreenHeight;) {
      if (!changes.rows.test(static_cast<std::size_t>(y))) {
        ++y;
        continue;
      }
      int end = y + 1;
      while (end < ScreenHeight && changes.rows.test(static_cast<std::size_t>(end))) ++end;
      const SDL_Rect from{0, y, ScreenWidth, end - y};
      const SDL_Rect to{s.x, s.y + y * s.multiple, s.width, (end - y) * s.multiple};
      SDL_RenderCopy(renderer_, texture_.get(), &from, &to);
      y = end;
    }
    SDL_RenderPresent(renderer_);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (s.exact || s.multiple == 1 || !Intermediate(s.multiple)) {
    // Whole multiples stay exact; otherwise the 1 x picture is smoothed.
    SDL_SetTextureScaleMode(texture_.get(), s.exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, texture_.get(), nullptr, &dest);
  } else {
    if (scaledStale_) {
      SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
      SDL_SetRenderTarget(renderer_, scaled_.get());
      SDL_RenderCopy(renderer_, texture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      scaledStale_ = false;
    }
    SDL_RenderCopy(renderer_, scaled_.get(), nullptr, &dest);
  }
  if (pauseOverlay && overlay_) {
    const int scale = s.multiple;
    const SDL_Rect box{s.x + (s.width - overlayWidth_ * scale) / 2, s.y + (s.height - overlayHeight_ * scale) / 2,
                       overlayWidth_ * scale, overlayHeight_ * scale};
    SDL_RenderCopy(renderer_, overlay_.get(), nullptr, &box);
  }
  SDL_RenderPresent(renderer_);
}

// The pause box, made as a texture of its own each time a pause begins; the
// game's screen itself is not touched.
void ScreenPresenter::MakeOverlay() {
  const PauseOverlay o = MakePauseOverlay();
  overlayWidth_ = o.width;
  overlayHeight_ = o.height;
  // A failure here is not reported by Start; Present then leaves the box out.
  overlay_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, o.width, o.height));
  if (overlay_) SDL_UpdateTexture(overlay_.get(), nullptr, o.argb.data(), o.width * 4);
}
