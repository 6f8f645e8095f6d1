/*
 * Owns the one current machine, built either around a given backend or by default around an
 * unstarted headless one.
 */
#include "platform/machine.h"

#include "platform/headless.h"

namespace machine_detail {

std::unique_ptr<Machine> current;

Machine& BuildDefault() {
  current = std::make_unique<Machine>(UnstartedHeadless());
  return *current;
}

}  // namespace machine_detail

void BuildMachine(std::unique_ptr<Backend> backend) {
  // Destroys the old machine before the new one is constructed, so the two never overlap.
  machine_detail::current.reset();
  machine_detail::current = std::make_unique<Machine>(std::move(backend));
}

KeyBuffer& Keys() { return TheMachine().keys; }
