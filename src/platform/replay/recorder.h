// Recording a run as a replay: every key byte at the clock time at which the
// game first saw it, the shots of a script, the random seed, and every file
// the game read, as its bytes at its first read. The replay file is written
// whole (through a temporary file) at each save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/run_recording.h"
#include "platform/machine/game_files.h"

class Recorder final : public FileWatcher, public RunRecording {
 public:
  // header: comment lines, each ended.
  Recorder(std::filesystem::path file, std::string header, std::uint64_t seed);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void Seen(std::uint8_t byte, std::uint64_t time) override;
  void Taken(std::uint8_t byte, std::uint64_t time) override;
  void Shot(std::uint64_t time, const std::string& file) override;
  Verdict Save(std::uint64_t now) override;
  const std::filesystem::path& File() const override { return file_; }

  void Listed(FilePlace place, const std::vector<std::string>& names) override;
  void Read(FilePlace place, const std::string& name, std::string_view bytes) override;
  void Wrote(FilePlace place, const std::string& name) override;

 private:
  using Key = std::pair<FilePlace, std::string>;
  void AddKey(std::uint8_t byte, std::uint64_t time);
  void MoveTo(std::uint64_t time);
  void WritePendingZero();

  std::filesystem::path file_;
  std::string header_;
  std::string events_;    // the wait, key, byte and shot lines so far
  std::uint64_t eventsTime_ = 0;  // the time the lines have reached
  bool frontRecorded_ = false;    // the buffer's front byte is in the lines already
  bool pendingZero_ = false;      // a 0 at eventsTime_ whose scan code may follow
  std::uint32_t shots_ = 0;       // shot lines so far
  std::set<Key> written_;          // made or changed by the run itself
  std::set<Key> listed_;           // there before the run, never read
  std::map<Key, std::string> embedded_;  // their replay lines
};

// Starts recording the running machine's run into file; failed, with a
// one-line reason, when the file cannot be written.
Verdict StartRecording(const std::filesystem::path& file, std::string_view version);
