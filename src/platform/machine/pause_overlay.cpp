#include "platform/machine/pause_overlay.h"

#include <algorithm>
#include <string>

#include "platform/machine/cp437.h"
#include "platform/machine/font_tables.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"

namespace {

// The box's layout in the picture's pixels: the bevel of eleven rectangles,
// the margin inside the box, the word's size, the label column, the steering
// keys' columns and the lines' pitch.
constexpr int BevelRings = 11, BevelOuter = 16, BoxFill = 26;
constexpr int Margin = 24, TitleScale = 3, Glyph = 8;
constexpr int LabelWidth = 13 * Glyph, ColumnWidth = 7 * Glyph, Pitch = 14, Gap = 10;
constexpr int TitleColour = 12, WordColour = 0, KeyColour = 4;
constexpr int Width = 2 * Margin + LabelWidth + 5 * ColumnWidth + 6 * Glyph;

// A box of palette indexes drawn on with the 8 x 8 font.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}

  void Set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
  }
  void Frame(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int x = x1; x <= x2; ++x) Set(x, y1, colour), Set(x, y2, colour);
    for (int y = y1; y <= y2; ++y) Set(x1, y, colour), Set(x2, y, colour);
  }
  // Code page 437 bytes by their top-left corner, only the glyphs' set pixels.
  void Text(int x, int y, std::string_view bytes, std::uint8_t colour, int scale = 1) {
    for (const char c : bytes) {
      const auto& glyph = DefaultFontGlyphs[static_cast<unsigned char>(c)];
      for (int row = 0; row < Glyph; ++row)
        for (int col = 0; col < Glyph; ++col)
          if (((glyph[static_cast<std::size_t>(row)] >> (7 - col)) & 1) != 0)
            for (int sy = 0; sy < scale; ++sy)
              for (int sx = 0; sx < scale; ++sx) Set(x + col * scale + sx, y + row * scale + sy, colour);
      x += Glyph * scale;
    }
  }
  std::vector<std::uint8_t> Take() { return std::move(pixels_); }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

int TextWidth8(std::string_view bytes) { return static_cast<int>(bytes.size()) * Glyph; }

// The box: the word, the steering keys' table when there are steering keys
// to show, then the keys listed, each with what it does.
PauseOverlay DrawBox(const PauseKeys* steering, std::span<const KeyHelp> listed, const Palette& palette) {
  const int players = steering ? std::clamp(steering->players, 1, 3) : 0;
  const int header = Margin + Glyph * TitleScale + Pitch;
  const int firstOther = steering ? header + Pitch * (players + 1) + Gap : header;
  const int height = firstOther + Pitch * static_cast<int>(listed.size() - 1) + Glyph + Margin;

  Canvas box(Width, height);
  for (int i = 0; i < BevelRings; ++i)
    box.Frame(i, i, Width - 1 - i, height - 1 - i, static_cast<std::uint8_t>(BevelOuter + i));
  for (int y = BevelRings; y < height - BevelRings; ++y)
    for (int x = BevelRings; x < Width - BevelRings; ++x) box.Set(x, y, BoxFill);

  const std::string title = Cp437("TAUKO");
  box.Text((Width - TextWidth8(title) * TitleScale) / 2, Margin, title, TitleColour, TitleScale);
  for (std::size_t c = 0; steering && c < SteeringWords.size(); ++c) {
    const std::string word = Cp437(SteeringWords[c]);
    const int x = Margin + LabelWidth + static_cast<int>(c) * ColumnWidth;
    box.Text(x, header, word, WordColour);
    for (int p = 1; p <= players; ++p) {
      const int y = header + Pitch * p;
      if (c == 0) box.Text(Margin, y, "PLAYER " + std::to_string(p), WordColour);
      const auto glyph = static_cast<char>(KeyGlyph(steering->steering[static_cast<std::size_t>(p - 1)][c]));
      box.Text(x + (TextWidth8(word) - Glyph) / 2, y, std::string_view(&glyph, 1), KeyColour);
    }
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const int y = firstOther + Pitch * static_cast<int>(i);
    box.Text(Margin, y, Cp437(listed[i].key), KeyColour);
    box.Text(Margin + LabelWidth, y, Cp437(listed[i].action), WordColour);
  }

  PauseOverlay o;
  o.width = Width;
  o.height = height;
  o.pixels = box.Take();
  o.argb.reserve(o.pixels.size());
  for (const std::uint8_t index : o.pixels) o.argb.push_back(Argb(palette[index]));
  return o;
}

}  // namespace

void SetPauseKeysSource(PauseKeys (*source)()) { TheMachine().pauseKeys = source; }

PauseKeys CurrentPauseKeys() {
  const auto source = TheMachine().pauseKeys;
  return source ? source() : PauseKeys{};
}

PauseOverlay DrawPauseOverlay(const PauseKeys& keys, const Palette& palette) {
  return DrawBox(&keys, OtherKeys, palette);
}

PauseOverlay DrawReplayPauseOverlay(const Palette& palette) { return DrawBox(nullptr, ReplayKeys, palette); }

PauseOverlay MakePauseOverlay() {
  if (TheMachine().backend->WatchingReplay()) return DrawReplayPauseOverlay(ScreenPalette());
  return DrawPauseOverlay(CurrentPauseKeys(), ScreenPalette());
}
