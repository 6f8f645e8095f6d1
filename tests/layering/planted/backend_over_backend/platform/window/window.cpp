// Planted: the window backend leaning on the replay backend.
#include "platform/replay/replay.h"
