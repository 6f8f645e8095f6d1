// A guest's keys in a net game: it steers with the keys its own setup.cfg
// gives player 1, and they travel as its seat's steering keys in the host's
// settings. Every other key travels as typed.
#pragma once

#include <string>
#include <string_view>

// Reads this machine's own player-1 keys (from its setup.cfg, or the
// defaults) and has the net game translate its typed keys from then on.
void UseOwnSteeringKeys();

// The typed bytes as they travel from a seat (1 or 2) of a game of `seats`.
std::string SeatKeys(std::string_view typed, int seat, int seats);
