// What the machine tells a recording of the run, whoever makes it: the key
// bytes the game saw and took, a script's shots, and when to write it out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/machine/verdict.h"

class RunRecording {
 public:
  virtual ~RunRecording() = default;
  // The front byte of the keyboard buffer seen waiting at the clock's time.
  virtual void Seen(std::uint8_t byte, std::uint64_t time) = 0;
  // A byte taken from the buffer.
  virtual void Taken(std::uint8_t byte, std::uint64_t time) = 0;
  // A script's shot, at its own time.
  virtual void Shot(std::uint64_t time, const std::string& file) = 0;
  // Writes the recording as it stands, ending at the clock's time.
  virtual Verdict Save(std::uint64_t now) = 0;
  virtual const std::filesystem::path& File() const = 0;
};

// Writes the recording, if there is one, as it stands: at each game's start,
// after each attempt, and when the program ends.
void SaveRecording();
