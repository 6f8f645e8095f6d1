#include "platform/window/frame_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// a and b mixed, share w of b in 256ths: red and blue together, then green.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  if (w == 0) return a;
  const std::uint32_t v = 256 - w;
  // The shares add up to 256, so a channel's product needs at most 16 bits: blue cannot spill into
  // red, and red still ends at bit 31. A channel of 255 mixed with 0 at w = 64 gives 255 * 192 >>
  // 8 = 191.
  const std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// Four pixels as bytes, and as 16-bit lanes: each channel mixed alone is
// (a * (256 - w) + b * w) >> 8, at most 65280, so the lanes never overflow
// and give what Mix gives (the alpha of two opaque pixels stays 255).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));

// out[i] = Mix(a[i], b[i], w) for n pixels, four at a time.
void MixRows(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b, int n, std::uint32_t w) {
  const auto v = static_cast<std::uint16_t>(256 - w), share = static_cast<std::uint16_t>(w);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Bytes16 x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    const Lanes16 mixed = (__builtin_convertvector(x, Lanes16) * v + __builtin_convertvector(y, Lanes16) * share) >> 8;
    const Bytes16 bytes = __builtin_convertvector(mixed, Bytes16);
    std::memcpy(out + i, &bytes, sizeof bytes);
  }
  for (; i < n; ++i) out[i] = Mix(a[i], b[i], w);
}

}  // namespace

std::vector<ScaledFrame::Tap> ScaledFrame::Taps(int outputSize, int screenSize, int multiple, bool exact) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(outputSize, 0)));
  const int scaled = screenSize * multiple;  // the whole multiple smoothed from
  for (int o = 0; o < outputSize; ++o) {
    Tap& t = taps[static_cast<std::size_t>(o)];
    if (exact) {
      // At multiple 2, output pixels 4 and 5 both take screen pixel 2, with weight 0.
      t.first = t.second = o / multiple;
      continue;
    }
    // The output pixel's centre in the scaled picture, between two of its pixels.
    const double at = std::clamp((o + 0.5) * scaled / outputSize - 0.5, 0.0, static_cast<double>(scaled - 1));
    // For 800 screen pixels at multiple 2 and an output of 2000, o = 2 gives at = 2.5 * 1600 /
    // 2000 - 0.5 = 1.5. So i0 = 1 and i1 = 2, which are screen pixels 0 and 1 with weight 128.
    const int i0 = static_cast<int>(std::floor(at));
    const int i1 = std::min(i0 + 1, scaled - 1);
    t.first = i0 / multiple;
    t.second = i1 / multiple;
    // Two scaled pixels inside the same screen pixel have one colour, so nothing is mixed. This
    // keeps pixel interiors sharp and blends just at their borders.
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
  // An output row takes colour from its two taps' rows, which are at most
  // one apart and go down the screen with it: the output rows that take
  // colour from a screen row are one run.
  for (int row = 0; row < ScreenHeight; ++row) {
    const auto from = std::partition_point(rows_.begin(), rows_.end(), [&](const Tap& t) { return t.second < row; });
    const auto to = std::partition_point(from, rows_.end(), [&](const Tap& t) { return t.first <= row; });
    rowReach_[static_cast<std::size_t>(row)] = {static_cast<int>(from - rows_.begin()), static_cast<int>(to - rows_.begin())};
  }
  return true;
}

std::pair<int, int> ScaledFrame::Reach(ScreenChanges::Columns columns) const {
  // At a whole multiple each screen column is that many output columns.
  if (s_.exact) return {columns.from * s_.multiple, columns.to * s_.multiple};
  // The taps go left to right: the first output column whose second tap is
  // in the span, to the last whose first tap is.
  const auto from = std::partition_point(columns_.begin(), columns_.end(), [&](const Tap& t) { return t.second < columns.from; });
  const auto to = std::partition_point(from, columns_.end(), [&](const Tap& t) { return t.first < columns.to; });
  return {static_cast<int>(from - columns_.begin()), static_cast<int>(to - columns_.begin())};
}

const std::uint32_t* ScaledFrame::Across(int row, int from, int to) {
  for (std::size_t i = 0; i < across_.size(); ++i) {
    if (across_[i].row == row && across_[i].from == from && across_[i].to == to) {
      lastAcross_ = i;
      return across_[i].pixels.data() + from;
    }
  }
  // The older of the two goes; the other is what the row above used.
  const AcrossRow& kept = across_[lastAcross_];
  lastAcross_ = 1 - lastAcross_;
  AcrossRow& slot = across_[lastAcross_];
  slot.pixels.resize(static_cast<std::size_t>(s_.width));
  const std::uint8_t* line = ScreenPixels().data() + static_cast<std::size_t>(row) * ScreenWidth;
  std::uint32_t* out = slot.pixels.data() + from;
  if (kept.row >= 0 && kept.from == from && kept.to == to &&
      std::memcmp(line, ScreenPixels().data() + static_cast<std::size_t>(kept.row) * ScreenWidth, ScreenWidth) == 0) {
    std::copy(kept.pixels.begin() + from, kept.pixels.begin() + to, out);  // a row like the one before
  } else {
    for (auto c = columns_.begin() + from, last = columns_.begin() + to; c != last; ++c) {
      const std::uint8_t first = line[c->first], second = line[c->second];
      *out++ = first == second ? colours_[first] : Mix(colours_[first], colours_[second], c->weight);
    }
  }
  slot.row = row;
  slot.from = from;
  slot.to = to;
  return slot.pixels.data() + from;
}

// Smoothed across each of the two screen rows first, then between them: the
// same sums whether a row is drawn alone or with the whole picture.
void ScaledFrame::DrawRow(int y, int from, int to) {
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + s_.x + from;
  const Tap& row = rows_[static_cast<std::size_t>(y - s_.y)];
  if (s_.exact) {
    const std::uint8_t* line = ScreenPixels().data() + static_cast<std::size_t>(row.first) * ScreenWidth;
    for (auto c = columns_.begin() + from, last = columns_.begin() + to; c != last; ++c) *out++ = colours_[line[c->first]];
    return;
  }
  const std::uint8_t* a = ScreenPixels().data() + static_cast<std::size_t>(row.first) * ScreenWidth;
  const std::uint8_t* b = ScreenPixels().data() + static_cast<std::size_t>(row.second) * ScreenWidth;
  const std::uint32_t* top = Across(row.first, from, to);
  if (row.weight == 0 || std::memcmp(a, b, ScreenWidth) == 0) {
    std::copy(top, top + (to - from), out);
    return;
  }
  const std::uint32_t* bottom = Across(row.second, from, to);  // the row above's slot stays: top is still there
  MixRows(out, top, bottom, to - from, row.weight);
}

// Black around the picture; the picture itself is drawn over in full.
void ScaledFrame::FillBars() {
  const auto black = [&](int y, int from, int to) {
    std::uint32_t* line = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::fill(line + from, line + to, 0xFF000000u);
  };
  for (int y = 0; y < height_; ++y) {
    if (y < s_.y || y >= s_.y + s_.height) {
      black(y, 0, width_);
    } else {
      black(y, 0, s_.x);
      black(y, s_.x + s_.width, width_);
    }
  }
}

void ScaledFrame::DrawOutputRow(std::vector<RowBand>& bands, int y, const ScreenChanges& changes, bool all) {
  const Tap& row = rows_[static_cast<std::size_t>(y - s_.y)];
  const auto first = static_cast<std::size_t>(row.first), second = static_cast<std::size_t>(row.second);
  // The screen columns that changed in either row this one is made of.
  ScreenChanges::Columns span{};
  if (!all) {
    const bool inFirst = changes.rows[first], inSecond = changes.rows[second];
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

std::vector<RowBand> ScaledFrame::Draw(const ScreenChanges& changes, bool whole) {
  std::vector<RowBand> bands;
  if (whole) FillBars();
  for (AcrossRow& r : across_) r.row = -1;  // the screen may have changed since
  const bool all = whole || changes.palette;
  if (all) {
    colours_ = ArgbColours(ScreenPalette());
    for (int y = s_.y; y < s_.y + s_.height; ++y) DrawOutputRow(bands, y, changes, true);
  } else {
    // Only the output rows the changed screen rows reach, each once, top to
    // bottom: a step of play changes a few rows of the 600.
    int next = 0;  // the first output row (from the picture's top) not drawn yet
    changes.ForEachRow([&](std::size_t row) {
      const auto [from, to] = rowReach_[row];
      for (int y = std::max(from, next); y < to; ++y) DrawOutputRow(bands, s_.y + y, changes, false);
      next = std::max(next, to);
    });
  }
  if (whole) bands.assign(1, RowBand{0, height_, 0, width_});
  return bands;
}

// Overwrites frame pixels, so it has to come after Draw.
RowBand ScaledFrame::DrawOverlay(const PauseOverlay& overlay) {
  const int scale = s_.multiple;
  const int left = s_.x + (s_.width - overlay.width * scale) / 2, top = s_.y + (s_.height - overlay.height * scale) / 2;
  // An overlay larger than the window gives a negative top or left; the loops then start at 0 and
  // show its middle part.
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

// The output is released without being deleted, so its destructor never runs.
void FramePresenter::Abandon() {
  if (output_) output_->Abandon();
  (void)output_.release();
}

namespace {

// Borrows the window, which must outlive this object.
class SurfaceOutput final : public FrameOutput {
 public:
  explicit SurfaceOutput(SDL_Window* window) : window_(window) {}

  void Size(int& width, int& height) override { SDL_GetWindowSize(window_, &width, &height); }

  void Put(const ScaledFrame& frame, const std::vector<RowBand>& bands) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made anew by SDL after a resize
    if (surface == nullptr) return;
    std::vector<SDL_Rect> rects;
    for (const RowBand& b : bands) {
      // The surface can differ in size from the frame if the window changed after Size was asked,
      // so each band is cut to what the surface holds.
      const int bottom = std::min(b.bottom, surface->h), right = std::min(b.right, surface->w);
      if (b.top >= bottom || b.left >= right) continue;
      const auto firstRow = static_cast<std::size_t>(b.top), left = static_cast<std::size_t>(b.left);
      // Source and target start at the same pixel, but each has its own row length in bytes and
      // pixel format.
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
