#include "platform/machine/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/machine/font_tables.h"
#include "platform/machine/machine.h"

namespace {

GraphicsState& G() { return TheMachine().graphics; }

// The standard 256-colour VGA palette: sixteen classic colours, a grey ramp,
// nine rings of 24 hues (three intensities, three saturations), then black.
Palette StandardVgaPalette() {
  Palette p{};
  constexpr std::array<Rgb6, 16> classic{{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                          {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                          {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                          {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};
  std::copy(classic.begin(), classic.end(), p.begin());
  constexpr std::array<std::uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
  // Levels of each ring, lowest to highest, for each intensity and saturation.
  constexpr std::array<std::array<std::uint8_t, 5>, 9> levels{{{0, 16, 31, 47, 63},
                                                               {31, 39, 47, 55, 63},
                                                               {45, 49, 54, 58, 63},
                                                               {0, 7, 14, 21, 28},
                                                               {14, 17, 21, 24, 28},
                                                               {20, 22, 24, 26, 28},
                                                               {0, 4, 8, 12, 16},
                                                               {8, 10, 12, 14, 16},
                                                               {11, 12, 13, 15, 16}}};
  // The ring as (red, green, blue) level numbers, from blue round to blue.
  constexpr std::array<std::array<int, 3>, 24> ring{{{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                                     {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                                     {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                                     {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}}};
  int index = 32;
  for (const auto& l : levels) {
    for (const auto& h : ring) p[index++] = {l[h[0]], l[h[1]], l[h[2]]};
  }
  // 248..255 stay black.
  return p;
}

void Plot(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return;
  GraphicsState& g = G();
  g.pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = static_cast<std::uint8_t>(colour);
  g.changes.rows.set(static_cast<std::size_t>(y));
}

void HorizontalLine(int x1, int x2, int y, int colour) {
  if (y < 0 || y >= ScreenHeight) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, ScreenWidth - 1);
  if (x1 > x2) return;
  GraphicsState& g = G();
  auto row = g.pixels.begin() + y * ScreenWidth;
  std::fill(row + x1, row + x2 + 1, static_cast<std::uint8_t>(colour));
  g.changes.rows.set(static_cast<std::size_t>(y));
}

// Far-off end points are first pulled in along the line to this box, so that
// the arithmetic below stays within 64 bits; inside it every pixel is exact.
constexpr double FarLimit = 1 << 24;

bool PullIn(double& x1, double& y1, double& x2, double& y2) {
  // Liang-Barsky against the box -FarLimit..FarLimit on both axes.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  const std::array<double, 4> p{-dx, dx, -dy, dy};
  const std::array<double, 4> q{x1 + FarLimit, FarLimit - x1, y1 + FarLimit, FarLimit - y1};
  for (std::size_t i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  if (t0 > t1) return false;
  const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = nx1;
  y1 = ny1;
  return true;
}

// Draws the line's pixels that lie on the screen. Only the stretch of the
// major axis that crosses the screen is walked, so a line reaching far off
// the screen costs no more than one across it. The pixels are the same
// whichever end comes first.
void DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int colour) {
  const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
  if (!xMajor) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const std::int64_t majorSize = xMajor ? ScreenWidth : ScreenHeight;
  const std::int64_t minorSize = xMajor ? ScreenHeight : ScreenWidth;
  const std::int64_t run = x2 - x1, rise = y2 - y1;
  const std::int64_t from = std::max<std::int64_t>(x1, 0), to = std::min<std::int64_t>(x2, majorSize - 1);
  if (from > to) return;
  GraphicsState& g = G();
  const auto put = [&](std::int64_t major, std::int64_t minor) {
    if (minor < 0 || minor >= minorSize) return;
    const auto x = static_cast<std::size_t>(xMajor ? major : minor), y = static_cast<std::size_t>(xMajor ? minor : major);
    g.pixels[y * ScreenWidth + x] = static_cast<std::uint8_t>(colour);
    g.changes.rows.set(y);
  };
  if (run == 0) {
    put(from, y1);
    return;
  }
  // The minor axis at step t of the major one is start + rise * t / run
  // rounded to the nearest, halves away from the start: the quotient of
  // 2|rise|t + run by 2run. It is carried along with its remainder, so no
  // step divides; the rise is at most the run, so a step carries once at most.
  const std::int64_t twiceRise = 2 * std::abs(rise), twiceRun = 2 * run, sign = rise < 0 ? -1 : 1;
  const std::int64_t first = twiceRise * (from - x1) + run;
  std::int64_t steps = first / twiceRun, rest = first % twiceRun;
  for (std::int64_t major = from; major <= to; ++major) {
    put(major, y1 + sign * steps);
    rest += twiceRise;
    if (rest >= twiceRun) {
      rest -= twiceRun;
      ++steps;
    }
  }
}

// ---------------------------------------------------------------- triplex

// The triplex font's scale at size 4, its design size, in pixels per unit of
// its grid; other sizes scale in proportion. At size 4 a digit is 20 pixels
// wide, and a line of text from the cap line to the lowest descender covers
// 30 rows of pixels starting 3 rows below the text's top, so lines 30 pixels
// apart never touch.
constexpr double TriplexXScale = 1.02;
constexpr double TriplexYScale = 29.0 / 28.0;
constexpr double TriplexTop = 3.0;
constexpr int TriplexCapLine = -24;  // half units

struct TriplexScale {
  double x, y, top;
};
TriplexScale TriplexAt(int size) {
  const double k = size / 4.0;
  return {TriplexXScale * k / 2, TriplexYScale * k / 2, TriplexTop * k};  // per half unit
}

// Half units of the glyphs' advances, summed over the text.
std::int64_t TriplexAdvance(std::string_view text) {
  std::int64_t sum = 0;
  for (const char ch : text) {
    const StrokeGlyph& glyph = TriplexGlyphs[static_cast<unsigned char>(ch)];
    sum += glyph.right - glyph.left;
  }
  return sum;
}

const StrokePoint* GlyphPoints(const StrokeGlyph& glyph) {
  if (glyph.first + glyph.count > TriplexPoints.size()) return nullptr;
  return TriplexPoints.data() + glyph.first;
}

void OutTriplex(int x, int y, std::string_view text) {
  const GraphicsState& g = G();
  const TriplexScale s = TriplexAt(g.size);
  const auto px = [&](double units) { return static_cast<std::int64_t>(std::lround(units * s.x)); };
  const auto py = [&](int units) { return static_cast<std::int64_t>(std::lround(s.top + (units - TriplexCapLine) * s.y)); };
  std::int64_t pen = 0;  // half units from the text's left edge
  for (const char ch : text) {
    const StrokeGlyph& glyph = TriplexGlyphs[static_cast<unsigned char>(ch)];
    const StrokePoint* points = GlyphPoints(glyph);
    if (points == nullptr) continue;
    if (x + px(static_cast<double>(pen)) >= ScreenWidth) break;
    // Each point is placed from the text's left edge in one rounding, so a
    // glyph's pixels do not depend on where the glyphs before it ended.
    const std::int64_t origin = pen - glyph.left;
    const auto gx = [&](int units) { return x + px(static_cast<double>(origin + units)); };
    if (glyph.solid && glyph.count > 0) {
      // The cursor block: filled row by row over the box of its points.
      int left = points[0].x, right = left, top = points[0].y, bottom = top;
      for (std::size_t i = 1; i < glyph.count; ++i) {
        left = std::min<int>(left, points[i].x);
        right = std::max<int>(right, points[i].x);
        top = std::min<int>(top, points[i].y);
        bottom = std::max<int>(bottom, points[i].y);
      }
      for (std::int64_t row = y + py(top); row <= y + py(bottom); ++row)
        DrawLine(gx(left), row, gx(right), row, g.colour);
    } else {
      std::int64_t lastX = 0, lastY = 0;
      for (std::size_t i = 0; i < glyph.count; ++i) {
        const std::int64_t nx = gx(points[i].x), ny = y + py(points[i].y);
        if (!points[i].penUp) DrawLine(lastX, lastY, nx, ny, g.colour);
        lastX = nx;
        lastY = ny;
      }
    }
    pen += glyph.right - glyph.left;
  }
}

// One row of a glyph of the 8 x 8 font at the text size, its set pixels
// only, clipped to the screen.
void PutGlyphRow(std::uint8_t bits, int left, int y) {
  if (bits == 0 || y < 0 || y >= ScreenHeight) return;
  GraphicsState& g = G();
  const auto row = static_cast<std::size_t>(y) * ScreenWidth;
  bool drawn = false;
  for (int col = 0; col < 8; ++col) {
    if (((bits >> (7 - col)) & 1) == 0) continue;
    for (int x = std::max(left + col * g.size, 0); x < std::min(left + (col + 1) * g.size, ScreenWidth); ++x) {
      g.pixels[row + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(g.colour);
      drawn = true;
    }
  }
  if (drawn) g.changes.rows.set(static_cast<std::size_t>(y));
}

void OutBitmap(int x, int y, std::string_view text) {
  const GraphicsState& g = G();
  const int cell = 8 * g.size;
  if (y >= ScreenHeight || y <= -cell) return;
  std::int64_t left = x;
  for (const char ch : text) {
    if (left >= ScreenWidth) break;
    if (left > -cell) {
      const auto& glyph = DefaultFontGlyphs[static_cast<unsigned char>(ch)];
      for (int row = 0; row < 8; ++row)
        for (int sy = 0; sy < g.size; ++sy) PutGlyphRow(glyph[static_cast<std::size_t>(row)], static_cast<int>(left), y + row * g.size + sy);
    }
    left += cell;
  }
}

}  // namespace

GraphicsState::GraphicsState() : palette(StandardVgaPalette()) {
  changes.rows.set();
  changes.palette = true;
}

int InstallUserDriver(std::string_view) { return 1; }

void InitGraph(int& driver, int& mode, std::string_view) {
  // One surface, always there: the driver and mode numbers only need to be the ones installed.
  const int result = (driver == 1 && mode == 3) ? 0 : -10;
  ResetGraphics();
  G().result = result;
}

int GraphResult() {
  const int r = G().result;
  G().result = 0;
  return r;
}

void ClearDevice() {
  GraphicsState& g = G();
  g.pixels.fill(static_cast<std::uint8_t>(g.background));
  g.changes.rows.set();
}

void SetBkColor(int colour) { G().background = colour & 0xFF; }
void SetColor(int colour) { G().colour = colour & 0xFF; }
int GetColor() { return G().colour; }

void SetRGBPalette(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) return;
  const Rgb6 entry{static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                   static_cast<std::uint8_t>(blue & 63)};
  GraphicsState& g = G();
  Rgb6& slot = g.palette[static_cast<std::size_t>(index)];
  if (slot == entry) return;
  slot = entry;
  g.changes.palette = true;
}

void PutPixel(int x, int y, int colour) { Plot(x, y, colour & 0xFF); }

void Line(int x1, int y1, int x2, int y2) {
  const GraphicsState& g = G();
  if (y1 == y2) {
    HorizontalLine(x1, x2, y1, g.colour);
    return;
  }
  const auto far = [](int v) { return std::abs(static_cast<double>(v)) > FarLimit; };
  if (far(x1) || far(y1) || far(x2) || far(y2)) {
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    if (!PullIn(fx1, fy1, fx2, fy2)) return;
    DrawLine(std::llround(fx1), std::llround(fy1), std::llround(fx2), std::llround(fy2), g.colour);
    return;
  }
  DrawLine(x1, y1, x2, y2, g.colour);
}

void Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x1, y2, x2, y2);
  Line(x1, y1, x1, y2);
  Line(x2, y1, x2, y2);
}

void SetTextStyle(int font, int, int size) {
  GraphicsState& g = G();
  g.font = font == TriplexFont ? TriplexFont : DefaultFont;
  g.size = std::clamp(size, 1, 10);
}

void OutTextXY(int x, int y, std::string_view text) {
  if (G().font == TriplexFont) OutTriplex(x, y, text);
  else OutBitmap(x, y, text);
}

int TextWidth(std::string_view text) {
  const GraphicsState& g = G();
  if (g.font == TriplexFont) {
    const auto width = std::llround(static_cast<double>(TriplexAdvance(text)) * TriplexAt(g.size).x);
    return static_cast<int>(std::min<long long>(width, std::numeric_limits<int>::max()));
  }
  const auto width = static_cast<std::int64_t>(text.size()) * 8 * g.size;
  return static_cast<int>(std::min<std::int64_t>(width, std::numeric_limits<int>::max()));
}

std::uint8_t GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return 0;
  return G().pixels[static_cast<std::size_t>(y * ScreenWidth + x)];
}

const ScreenBuffer& ScreenPixels() { return G().pixels; }
const Palette& ScreenPalette() { return G().palette; }

ScreenChanges TakeScreenChanges() {
  ScreenChanges taken = G().changes;
  G().changes.Clear();
  return taken;
}
bool ScreenChangesWaiting() { return G().changes.Any(); }

void ResetGraphics() {
  GraphicsState& g = G();
  g.pixels.fill(0);
  g.palette = StandardVgaPalette();
  g.colour = 15;
  g.background = 0;
  g.font = DefaultFont;
  g.size = 1;
  g.changes.rows.set();
  g.changes.palette = true;
}
