#include "platform/machine/key_admission.h"

#include <utility>

#include "platform/machine/backend.h"

void AdmitKeys(const AdmittedKeys& keys) {
  KeyBuffer& buffer = Keys();
  for (const char b : keys.bytes) {
    if (buffer.Size() >= KeyBufferLimit) return;
    buffer.Push(static_cast<std::uint8_t>(b));
  }
}

bool KeyStage::WaitsLast(std::string_view bytes) const {
  if (last_ != bytes) return false;
  // Staged, it is the last to wait; admitted, it waits until the game has
  // read into it (the buffer is read from the front only).
  return !staged_.empty() || Keys().EndsWith(last_);
}

void KeyStage::Stage(std::string_view bytes, bool repeat) {
  if (bytes.empty()) return;
  if (repeat && WaitsLast(bytes)) return;
  if (Keys().Size() + staged_.size() + bytes.size() > KeyBufferLimit) return;
  staged_ += bytes;
  last_ = bytes;
}

AdmittedKeys KeyStage::Take(std::uint64_t time) {
  AdmittedKeys keys{time, std::move(staged_)};
  staged_.clear();
  return keys;
}
