#include "menus/palette.h"

#include "core/game_state.h"
#include "platform/machine/graphics.h"
#include "playfield/field_colours.h"

namespace {

// Palette entry of each of the five setting colours, in ColourSettings order.
constexpr std::array<int, 5> SettingColourEntry{0, FieldBaseColour, 1, 2, 3};

// One ramp of 16 entries: each channel is either held at a fixed level or
// follows the step s = 4 j.
struct Ramp {
  int base;
  int red, green, blue;  // -1 = follows s
};
constexpr int S = -1;
constexpr std::array<Ramp, 12> Ramps{{
    {28, 0, 0, S},    {44, S, S, 63},   // blue
    {60, S, 0, 0},    {76, 63, S, S},   // red
    {92, 0, S, 0},    {108, S, 63, S},  // green
    {124, S, 0, S},   {140, 63, S, 63}, // magenta
    {156, 0, S, S},   {172, S, 63, 63}, // cyan
    {188, S, S, 0},   {204, 63, 63, S}, // yellow
}};

int Channel(int level, int s) { return level == S ? s : level; }

}  // namespace

void ApplyPalette() {
  // The bevel ramp of buttons and boxes, 16 outside to 26 the fill.
  for (int i = 16; i <= 27; ++i) SetRGBPalette(i, 3 * i - 28, 2 * i, 2 * i);

  for (int colour = 1; colour <= 5; ++colour) {
    const auto& c = Game.ColourSettings[colour];
    SetRGBPalette(SettingColourEntry[static_cast<std::size_t>(colour - 1)], c[0], c[1], c[2]);
  }

  for (int j = 0; j < 16; ++j) {
    const int s = 4 * j;
    for (const auto& r : Ramps) SetRGBPalette(r.base + j, Channel(r.red, s), Channel(r.green, s), Channel(r.blue, s));
  }
}
