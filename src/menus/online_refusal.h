// In a net game the key editor and the colour editor are refused: their keys
// would change the shared settings in the middle of a game. Every machine
// shows the refusal alike, since every machine sees the same keys.
#pragma once

// Online: the refusal on the help line until a key, and true; otherwise false.
bool RefusedOnline();

// The slowest speed a game may be set to: Speed 0 has no waits to pace a net
// game by, so online it is 1.
int SlowestSpeed();
