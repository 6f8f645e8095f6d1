/*
 * Renders the pause word once into a pixel buffer of its own: paper colour first, then the frame,
 * then an ink square for each lit bit of the font.
 */
#include "platform/machine/pause_overlay.h"

#include <string>

#include "platform/machine/cp437.h"
#include "platform/machine/font_tables.h"

namespace {

constexpr int OverlayScale = 3, OverlayPad = 12;
constexpr std::uint32_t OverlayInk = 0xFFE0E0E0, OverlayPaper = 0xFF101050, OverlayFrame = 0xFFE0E0E0;

}  // namespace

PauseOverlay MakePauseOverlay() {
  const std::string text = Cp437("TAUKO");
  PauseOverlay o;
  // Five letters give 5 * 8 * 3 + 2 * 12 = 144 pixels across and 8 * 3 + 24 = 48 down.
  o.width = static_cast<int>(text.size()) * 8 * OverlayScale + 2 * OverlayPad;
  o.height = 8 * OverlayScale + 2 * OverlayPad;
  o.argb.assign(static_cast<std::size_t>(o.width * o.height), OverlayPaper);
  const auto at = [&](int x, int y) -> std::uint32_t& { return o.argb[static_cast<std::size_t>(y * o.width + x)]; };
  // The frame is two pixels thick, well inside the padding of 12, so the letters never touch it.
  for (int x = 0; x < o.width; ++x) at(x, 0) = at(x, 1) = at(x, o.height - 1) = at(x, o.height - 2) = OverlayFrame;
  for (int y = 0; y < o.height; ++y) at(0, y) = at(1, y) = at(o.width - 1, y) = at(o.width - 2, y) = OverlayFrame;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = DefaultFontGlyphs[static_cast<unsigned char>(text[i])];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        // Bit 7 is the leftmost column.
        if (((glyph[static_cast<std::size_t>(row)] >> (7 - col)) & 1) == 0) continue;
        for (int sy = 0; sy < OverlayScale; ++sy)
          for (int sx = 0; sx < OverlayScale; ++sx)
            at(OverlayPad + (static_cast<int>(i) * 8 + col) * OverlayScale + sx, OverlayPad + row * OverlayScale + sy) =
                OverlayInk;
      }
  }
  return o;
}
