#include "platform/machine/machine.h"

#include <cstdio>

#include "platform/machine/program_exit.h"

namespace {

// The backend of a machine used before any run was started: no keys will
// come, the clock is virtual, and a wait with nothing left to come ends the
// run as a headless script's end does.
class Unstarted final : public Backend {
 public:
  bool KeyPressed() override {
    EndIfIdle();
    return !Keys().Empty();
  }
  std::uint8_t ReadKey() override {
    if (Keys().Empty()) throw ScriptEnded{};
    return Keys().Pop();
  }
  void Delay(unsigned milliseconds) override {
    clock_ += milliseconds == 0 ? 1 : milliseconds;
    EndIfIdle();
  }
  std::uint32_t Clock() const override { return static_cast<std::uint32_t>(clock_); }
  std::uint64_t SeedBase() const override { return 0; }

 private:
  static void EndIfIdle() {
    if (Keys().Empty()) throw ScriptEnded{};
  }
  std::uint64_t clock_ = 0;
};

}  // namespace

namespace machine_detail {

std::unique_ptr<Machine> current;

Machine& BuildDefault() {
  current = std::make_unique<Machine>(std::make_unique<Unstarted>(), std::make_unique<GameFiles>());
  return *current;
}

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
  if (!m.recorder) return;
  if (const Verdict saved = m.recorder->Save(m.backend->Clock()); !saved.Ok())
    std::fprintf(stderr, "kiemurakilpa: cannot write the replay %s (%s)\n", m.recorder->File().c_str(),
                 saved.Why().c_str());
}
