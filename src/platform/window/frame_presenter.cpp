#include "platform/window/frame_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

// a and b mixed, share w of b in 256ths: red and blue together, then green.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  if (w == 0) return a;
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace

std::vector<ScaledFrame::Tap> ScaledFrame::Taps(int outputSize, int screenSize, int multiple, bool exact) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(outputSize, 0)));
  const int scaled = screenSize * multiple;  // the whole multiple smoothed from
  for (int o = 0; o < outputSize; ++o) {
    Tap& t = taps[static_cast<std::size_t>(o)];
    if (exact) {
      t.first = t.second = o / multiple;
      continue;
    }
    // The output pixel's centre in the scaled picture, between two of its pixels.
    const double at = std::clamp((o + 0.5) * scaled / outputSize - 0.5, 0.0, static_cast<double>(scaled - 1));
    const int i0 = static_cast<int>(std::floor(at));
    const int i1 = std::min(i0 + 1, scaled - 1);
    t.first = i0 / multiple;
    t.second = i1 / multiple;
    t.weight = t.first == t.second ? 0 : static_cast<std::uint32_t>(std::lround((at - i0) * 256));
  }
  return taps;
}

bool ScaledFrame::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  s_ = ScalingFor(width, height);
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
  columns_ = Taps(s_.width, ScreenWidth, s_.multiple, s_.exact);
  rows_ = Taps(s_.height, ScreenHeight, s_.multiple, s_.exact);
  return true;
}

std::pair<int, int> ScaledFrame::Reach(ScreenChanges::Columns columns) const {
  // The taps go left to right: the first output column whose second tap is
  // in the span, to the last whose first tap is.
  const auto from = std::partition_point(columns_.begin(), columns_.end(), [&](const Tap& t) { return t.second < columns.from; });
  const auto to = std::partition_point(from, columns_.end(), [&](const Tap& t) { return t.first < columns.to; });
  return {static_cast<int>(from - columns_.begin()), static_cast<int>(to - columns_.begin())};
}

void ScaledFrame::DrawRow(int y, int from, int to) {
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + s_.x + from;
  const Tap& row = rows_[static_cast<std::size_t>(y - s_.y)];
  const std::uint8_t* a = ScreenPixels().data() + static_cast<std::size_t>(row.first) * ScreenWidth;
  const std::uint8_t* b = ScreenPixels().data() + static_cast<std::size_t>(row.second) * ScreenWidth;
  const auto first = columns_.begin() + from, last = columns_.begin() + to;
  if (s_.exact) {
    for (auto c = first; c != last; ++c) *out++ = colours_[a[c->first]];
    return;
  }
  for (auto c = first; c != last; ++c) {
    const std::uint32_t top = Mix(colours_[a[c->first]], colours_[a[c->second]], c->weight);
    const std::uint32_t bottom = Mix(colours_[b[c->first]], colours_[b[c->second]], c->weight);
    *out++ = Mix(top, bottom, row.weight);
  }
}

std::vector<RowBand> ScaledFrame::Draw(const ScreenChanges& changes, bool whole) {
  std::vector<RowBand> bands;
  if (whole) std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);  // the bars
  if (whole || changes.palette) {
    const Palette& palette = ScreenPalette();
    for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = Argb(palette[i]);
  }
  const bool all = whole || changes.palette;
  for (int y = s_.y; y < s_.y + s_.height; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y - s_.y)];
    const auto first = static_cast<std::size_t>(row.first), second = static_cast<std::size_t>(row.second);
    const bool inFirst = changes.rows.test(first), inSecond = changes.rows.test(second);
    if (!all && !inFirst && !inSecond) continue;
    // The screen columns that changed in either row this one is made of.
    ScreenChanges::Columns span{};
    if (!all) {
      span = inFirst ? changes.columns[first] : changes.columns[second];
      if (inFirst && inSecond) {
        span.from = std::min(span.from, changes.columns[second].from);
        span.to = std::max(span.to, changes.columns[second].to);
      }
    }
    const auto [from, to] = Reach(span);
    DrawRow(y, from, to);
    const int left = s_.x + from, right = s_.x + to;
    if (!bands.empty() && bands.back().bottom == y) {
      RowBand& b = bands.back();
      b.bottom = y + 1;
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
    } else {
      bands.push_back({y, y + 1, left, right});
    }
  }
  if (whole) bands.assign(1, RowBand{0, height_, 0, width_});
  return bands;
}

RowBand ScaledFrame::DrawOverlay(const PauseOverlay& overlay) {
  const int scale = s_.multiple;
  const int left = s_.x + (s_.width - overlay.width * scale) / 2, top = s_.y + (s_.height - overlay.height * scale) / 2;
  for (int y = std::max(top, 0); y < std::min(top + overlay.height * scale, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(left + overlay.width * scale, width_); ++x)
      pixels_[static_cast<std::size_t>(y * width_ + x)] =
          overlay.argb[static_cast<std::size_t>((y - top) / scale * overlay.width + (x - left) / scale)];
  return {std::clamp(top, 0, height_), std::clamp(top + overlay.height * scale, 0, height_), std::clamp(left, 0, width_),
          std::clamp(left + overlay.width * scale, 0, width_)};
}

FramePresenter::FramePresenter(std::unique_ptr<FrameOutput> output)
    : output_(std::move(output)) {}

void FramePresenter::Present(const ScreenChanges& changes, bool pauseOverlay, bool whole) {
  if (!output_) return;
  int width = 0, height = 0;
  output_->Size(width, height);
  // A new size, or the overlay taken away: all of it again.
  whole = frame_.Resize(width, height) || whole || (overlayShown_ && !pauseOverlay);
  std::vector<RowBand> bands = frame_.Draw(changes, whole);
  if (pauseOverlay) {
    if (!overlayShown_) overlay_ = MakePauseOverlay();  // the keys and colours as they are now
    const RowBand box = frame_.DrawOverlay(overlay_);
    if (!overlayShown_ || !bands.empty()) {
      // The box goes over whatever was drawn, and its rows with the bands.
      bands.push_back(box);
      std::sort(bands.begin(), bands.end(), [](const RowBand& a, const RowBand& b) { return a.top < b.top; });
      std::vector<RowBand> merged;
      for (const RowBand& b : bands) {
        if (!merged.empty() && b.top <= merged.back().bottom) {
          RowBand& m = merged.back();
          m.bottom = std::max(m.bottom, b.bottom);
          m.left = std::min(m.left, b.left);
          m.right = std::max(m.right, b.right);
        } else {
          merged.push_back(b);
        }
      }
      bands = std::move(merged);
    }
  }
  overlayShown_ = pauseOverlay;
  if (!bands.empty()) output_->Put(frame_, bands);
}

void FramePresenter::Abandon() {
  if (output_) output_->Abandon();
  (void)output_.release();
}

namespace {

class SurfaceOutput final : public FrameOutput {
 public:
  explicit SurfaceOutput(SDL_Window* window) : window_(window) {}

  void Size(int& width, int& height) override { SDL_GetWindowSize(window_, &width, &height); }

  void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew by SDL after a resize
    if (surface == nullptr) return;
    std::vector<SDL_Rect> rects;
    for (const RowBand& b : bands) {
      const int bottom = std::min(b.bottom, surface->h), right = std::min(b.right, surface->w);
      if (b.top >= bottom || b.left >= right) continue;
      const auto firstRow = static_cast<std::size_t>(b.top), left = static_cast<std::size_t>(b.left);
      SDL_ConvertPixels(right - b.left, bottom - b.top, SDL_PIXELFORMAT_ARGB8888,
                        frame.Pixels() + firstRow * static_cast<std::size_t>(frame.Width()) + left, frame.Width() * 4,
                        surface->format->format,
                        static_cast<std::uint8_t*>(surface->pixels) + firstRow * static_cast<std::size_t>(surface->pitch) +
                            left * surface->format->BytesPerPixel,
                        surface->pitch);
      rects.push_back({b.left, b.top, right - b.left, bottom - b.top});
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  SDL_Window* window_;
};

}  // namespace

std::unique_ptr<FrameOutput> SdlSurfaceOutput(SDL_Window* window) { return std::make_unique<SurfaceOutput>(window); }
