#include "platform/replay/replay.h"

#include "platform/machine/text_file.h"

ReplayRead ParseReplay(std::string_view text) {
  ReplayRead read{ParseKeyScript(text), {}};
  if (!read.script.error.empty()) read.error = "damaged: " + read.script.error;
  else if (!read.script.ended) read.error = "cut short: its end line is missing";
  return read;
}

void UseReplayFiles(const KeyScript& replay) {
  MemoryGameFiles files;
  for (const EmbeddedFile& f : replay.files) (f.place == FilePlace::Game ? files.game : files.levels)[f.name] = f.bytes;
  KeepGameFilesInMemory(std::move(files));
}
