#include "core/steering.h"

void QueueKey(int, std::uint8_t) {}
void ApplyQueuedKey(int) {}
void Steer(std::uint8_t, int) {}
