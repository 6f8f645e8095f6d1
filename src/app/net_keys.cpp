#include "app/net_keys.h"

#include <array>
#include <cstdint>

#include "core/game_state.h"
#include "menus/settings.h"
#include "platform/machine/keyboard.h"
#include "playfield/level_files.h"
#include "platform/net/net_game.h"

namespace {

std::array<std::uint8_t, 6> ownKeys{};

// The player a guest's seat steers: two guests are players 2 and 3; one is
// the last player of the game chosen.
int PlayerOf(int seat, int seats) {
  if (seats >= 3) return seat + 1;
  return Game.PlayerCount >= 3 ? 3 : 2;
}

}  // namespace

void UseOwnSteeringKeys() {
  const GameState kept = Game;
  // A missing setup.cfg is not written here: the defaults stand for it.
  if (FileExists("setup.cfg")) InitSettings();
  else DefaultKeyBindings();
  for (std::size_t slot = 0; slot < ownKeys.size(); ++slot) ownKeys[slot] = Game.KeyBindings[slot][1];
  Game = kept;
  net::SetKeyTranslation(SeatKeys);
}

std::string SeatKeys(std::string_view typed, int seat, int seats) {
  std::string out;
  const int player = PlayerOf(seat, seats);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // An extended key is its 0 and its scan code; the binding is the last byte.
    const bool extended = typed[i] == static_cast<char>(Key::Extended) && i + 1 < typed.size();
    const auto last = static_cast<std::uint8_t>(typed[extended ? i + 1 : i]);
    std::size_t slot = 0;
    while (slot < ownKeys.size() && ownKeys[slot] != last) ++slot;
    if (slot < ownKeys.size()) out += static_cast<char>(Game.KeyBindings[slot][player]);
    else out += typed.substr(i, extended ? 2 : 1);
    if (extended) ++i;
  }
  return out;
}
