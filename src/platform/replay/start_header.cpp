#include "platform/replay/start_header.h"

#include "platform/replay/replay.h"

// The largest header read: the bundled levels and a full game directory fit
// many times over.
constexpr std::size_t StartHeaderCap = std::size_t{16} << 20;

std::string StartHeaderText(std::uint64_t seed, const std::vector<EmbeddedFile>& files) {
  std::string text = "seed " + std::to_string(seed) + "\n";
  for (const EmbeddedFile& f : files)
    text += f.bytes ? EmbeddedFileLines(f.place, f.name, *f.bytes) : ListedFileLine(f.place, f.name);
  return text + "end\n";
}

StartHeader ReadStartHeader(std::string_view text) {
  const auto refused = [](std::string why) { return StartHeader{0, {}, Verdict::Failed(std::move(why))}; };
  if (text.size() > StartHeaderCap) return refused("the start header is too large");
  ReplayRead read = ParseReplay(text);
  if (!read.verdict.Ok()) return refused("the start header is " + read.verdict.Why());
  if (!read.script.events.empty() || read.script.endTime != 0) return refused("the start header carries keys or waits");
  return {read.script.seed, std::move(read.script.files), {}};
}
