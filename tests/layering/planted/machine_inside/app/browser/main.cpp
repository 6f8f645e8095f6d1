// Planted: the page's program reaching into the machine's state.
#include "platform/machine/machine.h"
