#include "platform/machine/machine.h"

#include <cstdio>

namespace machine_detail {

std::unique_ptr<Machine> current;

}  // namespace machine_detail

void BuildMachine(std::unique_ptr<Backend> backend) {
  using machine_detail::current;
  std::unique_ptr<GameFiles> files = current ? std::move(current->files) : std::make_unique<GameFiles>();
  files->Watch(nullptr);
  current.reset();
  current = std::make_unique<Machine>(std::move(backend), std::move(files));
}

void StartRecordingRun(std::unique_ptr<RunRecording> recording, FileWatcher& watcher) {
  Machine& m = TheMachine();
  m.files->Watch(nullptr);
  m.recorder = std::move(recording);
  m.files->Watch(&watcher);
}

void StopRecordingRun() {
  Machine& m = TheMachine();
  m.files->Watch(nullptr);
  m.recorder.reset();
}

void TellBackendProcessEnding() {
  if (machine_detail::current) machine_detail::current->backend->ProcessEnding();
}

KeyBuffer& Keys() { return TheMachine().keys; }

void SaveRecording() {
  Machine& m = TheMachine();
  if (m.recorder && !m.recorder->Save(m.backend->Clock()))
    std::fprintf(stderr, "kiemurakilpa: cannot write the replay %s\n", m.recorder->File().c_str());
}
