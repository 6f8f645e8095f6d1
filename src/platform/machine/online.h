// Whether this run is a net game, for the few screens that act otherwise
// then: what would change the shared settings in the middle of a game.
#pragma once

bool OnlineGame();
void SetOnlineGame(bool on);
