// The players' steering keys and their queues.
#pragma once

#include <cstdint>

void QueueKey(int player, std::uint8_t key);
void ApplyQueuedKey(int player);
void Steer(std::uint8_t key, int player);
