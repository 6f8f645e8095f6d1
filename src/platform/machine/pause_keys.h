// The steering keys the pause box shows, as the game hands them to the
// machine.
#pragma once

#include <array>
#include <cstdint>

// The players in play and their key bytes (an extended key as its scan code)
// in the key editor's column order: up, down, left, right, layer up, layer down.
struct PauseKeys {
  int players = 1;  // 1..3
  std::array<std::array<std::uint8_t, 6>, 3> steering{};  // [player - 1][column]
};
