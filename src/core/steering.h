// The players' steering keys and their queues.
#pragma once

#include <cstdint>

// Appends a key to the player's queue, unless it equals the last key still
// waiting there (so a held key's auto-repeat adds nothing). At most 498 keys
// wait; slots 499 and 500 are kept blank as end markers.
void QueueKey(int player, std::uint8_t key);
// Applies the player's front key, if one waits, and removes it from the queue.
void ApplyQueuedKey(int player);
// Turns the worm in its plane or moves it to another layer; never straight back.
void Steer(std::uint8_t key, int player);
