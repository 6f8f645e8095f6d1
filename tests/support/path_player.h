// A simple path-finding player for the tests that play the bundled levels:
// it steers each worm in play with the game's own steering and step, under
// the default rules, to the food by a short way that leaves it room.
#pragma once

// Steps after which a game is given up.
inline constexpr int PlayStepBound = 8000;

struct Outcome {
  bool cleared = false;
  bool died = false;  // a worm died before the level was cleared
  int steps = 0, foods = 0;
};

// One attempt at a level of a set ('a'..'e', 'o') as the game starts it,
// with the given layers and worms in play, the clock started at `seed`, each
// food growing a worm by `growth`. A careful player takes a way to the food
// only when it leaves the worm room to go on; a hasty one takes the shortest.
// The level is looked for as the game does: the bundled directory must be set.
Outcome PlayLevel(char set, int number, int layers, int players, int seed, int growth = 20, bool careful = true);
