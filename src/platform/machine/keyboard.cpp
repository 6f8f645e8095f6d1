// The keyboard calls hand the waits to the running machine's backend.
#include "platform/machine/keyboard.h"

#include "platform/machine/machine.h"

// A recording notes each byte when the game first sees it: a KeyPressed
// that finds it at the buffer's front, or the ReadKey that takes it.
bool KeyPressed() {
  Machine& m = TheMachine();
  const bool waiting = m.backend->KeyPressed();
  if (waiting && m.recorder) m.recorder->Seen(Keys().Front(), m.backend->Clock());
  return waiting;
}

std::uint8_t ReadKey() {
  Machine& m = TheMachine();
  const std::uint8_t byte = m.backend->ReadKey();
  if (m.recorder) m.recorder->Taken(byte, m.backend->Clock());
  return byte;
}
