// Planted: the machine reaching up into the replays.
#include "platform/replay/key_script.h"
