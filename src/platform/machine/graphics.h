// The graphics kernel: an 800 x 600 screen of palette indexes with a 256-entry
// palette of 6-bit colours, drawn with pixels, lines, rectangles and text in two fonts.
#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <string_view>

inline constexpr int ScreenWidth = 800;
inline constexpr int ScreenHeight = 600;

// Fonts for SetTextStyle.
inline constexpr int DefaultFont = 0;  // 8 x 8 bitmap font, code page 437
inline constexpr int TriplexFont = 1;  // stroked font, drawn with Line
inline constexpr int HorizDir = 0;

// The user driver and its 800 x 600 x 256 mode.
int InstallUserDriver(std::string_view name);
void InitGraph(int& driver, int& mode, std::string_view path);
int GraphResult();  // 0 when all went well; reading it clears the error state

void ClearDevice();  // fills the screen with the background colour's index
void SetBkColor(int colour);
void SetColor(int colour);
int GetColor();
void SetRGBPalette(int index, int red, int green, int blue);  // components 0..63

// Drawing in the current colour (PutPixel takes its own); everything is clipped
// to the screen, a part off the screen is simply not drawn.
void PutPixel(int x, int y, int colour);
void Line(int x1, int y1, int x2, int y2);  // both end points drawn
void Rectangle(int x1, int y1, int x2, int y2);

void SetTextStyle(int font, int direction, int size);
// Text in code page 437 bytes, placed by its top-left corner; only the glyphs'
// set pixels are drawn, in the current colour.
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);

// What the backends and the tests read back.
struct Rgb6 {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};
// A 6-bit palette component as 8 bits, rounded: (v * 255 + 31) / 63, so 0
// stays 0 and 63 becomes 255.
constexpr std::uint8_t Component8(std::uint8_t v6) {
  return static_cast<std::uint8_t>(((v6 & 63) * 255 + 31) / 63);
}
// A palette entry as an opaque 0xAARRGGBB pixel.
constexpr std::uint32_t Argb(Rgb6 c) {
  return 0xFF000000u | std::uint32_t{Component8(c.red)} << 16 | std::uint32_t{Component8(c.green)} << 8 |
         Component8(c.blue);
}
using ScreenBuffer = std::array<std::uint8_t, ScreenWidth * ScreenHeight>;
using Palette = std::array<Rgb6, 256>;

std::uint8_t GetPixel(int x, int y);  // 0 outside the screen
const ScreenBuffer& ScreenPixels();
const Palette& ScreenPalette();
// What was drawn since the backend last looked: the rows any pixel was
// written in, and whether the palette changed (which changes every row).
struct ScreenChanges {
  std::bitset<ScreenHeight> rows;
  // Of a changed row, the columns from .. to - 1 that can differ. Drawing
  // marks whole rows; the window narrows them to what differs from what it
  // shows.
  struct Columns {
    std::uint16_t from = 0, to = ScreenWidth;
  };
  std::array<Columns, ScreenHeight> columns{};
  bool palette = false;
  bool Any() const { return palette || rows.any(); }
  // Back to no change. The columns of a row not marked are always as made,
  // so only the marked rows' are set back.
  void Clear() {
    ForEachRow([&](std::size_t y) { columns[y] = Columns{}; });
    rows.reset();
    palette = false;
  }
  // Calls visit(row) for each changed row, top to bottom; 64 rows are looked
  // at a time, since a step of play changes a few rows of the 600.
  template <class Visit>
  void ForEachRow(Visit&& visit) const {
    constexpr std::size_t Chunk = 64;
    const std::bitset<ScreenHeight> low(~0ull);
    std::bitset<ScreenHeight> rest = rows;
    for (std::size_t base = 0; rest.any(); base += Chunk, rest >>= Chunk) {
      for (std::uint64_t bits = (rest & low).to_ullong(); bits != 0; bits &= bits - 1)
        visit(base + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
};
ScreenChanges TakeScreenChanges();
// True when something was drawn since the backend last took the changes (a
// look that takes nothing).
bool ScreenChangesWaiting();
// Back to the state of a fresh start: screen 0, the standard VGA palette,
// colour 15, background 0, default font at size 1.
void ResetGraphics();
