// Net messages from outside. A message taken must write back to the very
// bytes it was read from; a refusal is one printable line; a start header
// taken holds files within the game's read cap. The same bytes, cut into
// messages, then come to a host from a guest, and to a guest from another
// guest over their own link: whatever they say, the horizon never goes back,
// and no admission takes more bytes of one time than a seat can type.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "platform/net/lockstep.h"
#include "platform/net/net_messages.h"
#include "platform/replay/start_header.h"

namespace {

class Feed final : public net::Transport {
 public:
  void Send(int, std::span<const std::uint8_t>, Delivery) override {}
  std::optional<net::TransportEvent> Receive(unsigned) override {
    if (next_ >= messages.size()) return std::nullopt;
    return net::TransportEvent{net::TransportEvent::Kind::Message, from, messages[next_++]};
  }
  std::vector<std::vector<std::uint8_t>> messages;
  int from = 1;

 private:
  std::size_t next_ = 0;
};

bool PrintableLine(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char b) { return b >= ' ' && b < 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const net::ReadResult read = net::ReadMessage(bytes);
  if (!read.message) {
    Require(PrintableLine(read.verdict.Why()), "a refusal is one line of printable characters");
  } else {
    const std::vector<std::uint8_t> again = net::Encode(*read.message);
    Require(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()), "a message taken writes back the same");
    if (const auto* start = std::get_if<net::Start>(&*read.message)) {
      const StartHeader header = ReadStartHeader(start->header);
      if (header.verdict.Ok())
        for (const EmbeddedFile& f : header.files)
          Require(!f.bytes || f.bytes->size() <= GameFileCap, "a header's file is within the read cap");
      else
        Require(PrintableLine(header.verdict.Why()), "a header's refusal is one printable line");
    }
  }

  // Cut into messages: each a length byte and that many bytes.
  Feed feed;
  for (std::size_t at = 0; at < size;) {
    const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
    feed.messages.emplace_back(data + at + 1, data + at + 1 + n);
    at += 1 + n;
  }
  // The host of two guests linked to each other, and guest 1 hearing guest
  // 2 over their link.
  Feed other = feed;
  other.from = 2;
  net::Lockstep host(feed, 0, 3, {0, 1, 2}, 0b110);
  net::Lockstep guest(other, 1, 3, {}, 0b110);
  for (net::Lockstep* lock : {&host, &guest}) {
    lock->SetOwnHorizon(net::Never - 1);
    std::uint32_t horizon = 0;
    for (std::uint64_t now = 1; now < 4; ++now) {
      lock->Pump(now);
      Require(lock->Horizon() >= horizon, "the horizon never goes back");
      horizon = lock->Horizon();
    }
    for (int i = 0; i < 200 && lock->NextKeyTime() && *lock->NextKeyTime() < horizon; ++i)
      Require(lock->Admit(*lock->NextKeyTime()).size() <= net::MaxBytesPerAdmission, "one time admits a few bytes a seat at most");
  }
  return 0;
}
