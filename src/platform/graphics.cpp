/*
 * Draws into one in-memory screen of palette indexes, kept in g with the palette and the current
 * colours, font and size. Drawing clips at the screen edges and raises g.changed, which
 * TakeScreenChanged reports and lowers, so a picture need only be shown when something happened.
 * Since pixels hold indexes, a palette change recolours what is already drawn. InitGraph or
 * ResetGraphics has to run before drawing, because g starts with an all-black palette.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font_tables.h"

namespace {

struct GraphicsState {
  ScreenBuffer pixels{};
  Palette palette{};
  int colour = 15;
  int background = 0;
  int font = DefaultFont;
  int size = 1;
  int result = 0;
  // Starts true, so the first TakeScreenChanged reports the screen even if nothing was drawn.
  bool changed = true;
};

GraphicsState g;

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
  // The classic colours and greys fill 0..31; nine rings of 24 then take 216 entries, ending at
  // 247.
  int index = 32;
  for (const auto& l : levels) {
    // A ring entry picks one of the five levels per component: {2, 0, 4} on the first row gives
    // 31, 0, 63, stored at 34.
    for (const auto& h : ring) p[index++] = {l[h[0]], l[h[1]], l[h[2]]};
  }
  // 248..255 stay black.
  return p;
}

// Drops points off the screen, so callers may draw across an edge. It leaves g.changed to them.
void Plot(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return;
  g.pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = static_cast<std::uint8_t>(colour);
}

void HorizontalLine(int x1, int x2, int y, int colour) {
  if (y < 0 || y >= ScreenHeight) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, ScreenWidth - 1);
  // Clamping crosses the ends of a span wholly off one side: 900..950 on an 800 wide screen
  // becomes 900..799, and filling that would run backwards.
  if (x1 > x2) return;
  auto row = g.pixels.begin() + y * ScreenWidth;
  std::fill(row + x1, row + x2 + 1, static_cast<std::uint8_t>(colour));
}

}  // namespace

int InstallUserDriver(std::string_view) { return 1; }

void InitGraph(int& driver, int& mode, std::string_view) {
  // One surface, always there: the driver and mode numbers only need to be the ones installed.
  g.result = (driver == 1 && mode == 3) ? 0 : -10;
  // Runs even after a refused mode, and leaves g.result alone so that GraphResult can still report
  // it.
  ResetGraphics();
}

// Reading clears the code, so a second call returns 0.
int GraphResult() {
  const int r = g.result;
  g.result = 0;
  return r;
}

void ClearDevice() {
  g.pixels.fill(static_cast<std::uint8_t>(g.background));
  g.changed = true;
}

// Only stored: the screen keeps its pixels until ClearDevice fills it with this index.
void SetBkColor(int colour) { g.background = colour & 0xFF; }
void SetColor(int colour) { g.colour = colour & 0xFF; }
int GetColor() { return g.colour; }

void SetRGBPalette(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) return;
  // Components are 6-bit and wrap rather than clamp: 64 becomes 0.
  g.palette[static_cast<std::size_t>(index)] = {static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                                                static_cast<std::uint8_t>(blue & 63)};
  g.changed = true;
}

void PutPixel(int x, int y, int colour) {
  Plot(x, y, colour & 0xFF);
  g.changed = true;
}

void Line(int x1, int y1, int x2, int y2) {
  g.changed = true;
  if (y1 == y2) {
    HorizontalLine(x1, x2, y1, g.colour);
    return;
  }
  // Bresenham, from the first end point to the second.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  // From (0,0) to (4,2), err starts at 4 - 2 = 2 and the points are (0,0), (1,1), (2,1), (3,2),
  // (4,2). Drawn the other way, ties fall differently and some points move.
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, g.colour);
    if (x1 == x2 && y1 == y2) break;
    // Taken once, so both tests below see the error from before either step; a diagonal move needs
    // both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x1, y2, x2, y2);
  Line(x1, y1, x1, y2);
  Line(x2, y1, x2, y2);
}

// The second argument is ignored, a font other than TriplexFont falls back to DefaultFont, and a
// size of 0 becomes 1.
void SetTextStyle(int font, int, int size) {
  g.font = font == TriplexFont ? TriplexFont : DefaultFont;
  g.size = std::clamp(size, 1, 10);
}

void OutTextXY(int x, int y, std::string_view text) {
  g.changed = true;
  if (g.font != DefaultFont) return;  // stroked text comes with the font tables
  for (const char ch : text) {
    const auto& glyph = DefaultFontGlyphs[static_cast<unsigned char>(ch)];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if ((glyph[static_cast<std::size_t>(row)] >> (7 - col)) & 1) {
          // Each set bit becomes a size x size block, and clear bits leave the picture beneath
          // untouched. At size 3, column 2 covers x + 6 to x + 8.
          for (int sy = 0; sy < g.size; ++sy)
            for (int sx = 0; sx < g.size; ++sx) Plot(x + col * g.size + sx, y + row * g.size + sy, g.colour);
        }
      }
    }
    x += 8 * g.size;
  }
}

int TextWidth(std::string_view text) {
  // Has to match the advance in OutTextXY: five characters at size 2 are 80 pixels.
  if (g.font == DefaultFont) return static_cast<int>(text.size()) * 8 * g.size;
  return 0;
}

std::uint8_t GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return 0;
  return g.pixels[static_cast<std::size_t>(y * ScreenWidth + x)];
}

const ScreenBuffer& ScreenPixels() { return g.pixels; }
const Palette& ScreenPalette() { return g.palette; }

bool TakeScreenChanged() {
  const bool c = g.changed;
  g.changed = false;
  return c;
}

void ResetGraphics() {
  g.pixels.fill(0);
  g.palette = StandardVgaPalette();
  g.colour = 15;
  g.background = 0;
  g.font = DefaultFont;
  g.size = 1;
  g.changed = true;
}
