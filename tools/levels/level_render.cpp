#include "level_render.h"

#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/key_script.h"
#include "platform/machine/png_shot.h"
#include "platform/replay/headless.h"
#include "playfield/field_screen.h"
#include "playfield/level_format.h"

bool RenderLevel(const Level& level, const std::filesystem::path& png, bool topView, int layers) {
  Game = GameState{};
  StartHeadless(KeyScript{});
  DefaultColours();
  Game.TopView = topView;
  Game.LayerCount = static_cast<std::int16_t>(layers);
  Game.PlayerCount = PlayerSlots;
  for (int z = 0; z < FieldLayers; ++z)
    for (int r = 1; r <= FieldRows; ++r)
      for (int c = 1; c <= FieldColumns; ++c) Game.Field[c][r][static_cast<std::size_t>(z)] = level.At(c, r, z);
  for (int p = 1; p <= PlayerSlots; ++p) {
    const StartRecord s = StartInPlay(level.starts[static_cast<std::size_t>(p - 1)], layers);
    Game.Field[s.column][s.row][static_cast<std::size_t>(s.layer)] = static_cast<std::uint8_t>(p);
  }
  DrawFieldScreen();
  return WritePngShot(png, ScreenPixels(), ScreenPalette());
}
