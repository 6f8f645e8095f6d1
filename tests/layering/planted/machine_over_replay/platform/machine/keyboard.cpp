// Planted: the machine reaching up into the replays.
#include "platform/replay/headless.h"
