// The keyboard calls hand the waits to the running machine's backend.
#include "platform/keyboard.h"

#include "platform/machine.h"

bool KeyPressed() { return TheMachine().backend->KeyPressed(); }
std::uint8_t ReadKey() { return TheMachine().backend->ReadKey(); }
