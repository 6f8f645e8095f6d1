// The keyboard buffer and the calls that hand the waits to the backend.
#include "platform/keyboard.h"

#include "platform/backend.h"

KeyBuffer& Keys() {
  static KeyBuffer buffer;
  return buffer;
}

namespace {
Backend* active = nullptr;
}  // namespace

void SetActiveBackend(Backend& backend) { active = &backend; }
Backend& ActiveBackend() { return active ? *active : HeadlessBackend(); }

bool KeyPressed() { return ActiveBackend().KeyPressed(); }
std::uint8_t ReadKey() { return ActiveBackend().ReadKey(); }
