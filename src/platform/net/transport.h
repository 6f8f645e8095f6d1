// What a net game needs of a link between machines: messages sent to a peer
// and what came from the peers. ENet between desktop games is one; a fake
// one in memory serves the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace net {

struct TransportEvent {
  enum class Kind { Joined, Message, Lost };
  Kind kind = Kind::Message;
  int peer = 0;  // on a guest: 0, the host; on the host: the transport's number for a guest
  std::vector<std::uint8_t> bytes;
};

class Transport {
 public:
  enum class Delivery { Reliable, Unreliable };
  virtual ~Transport() = default;
  virtual void Send(int peer, std::span<const std::uint8_t> bytes, Delivery delivery) = 0;
  // What has come, waiting up to `milliseconds` for it; nothing when nothing did.
  virtual std::optional<TransportEvent> Receive(unsigned milliseconds) = 0;
  // A descriptor that has data when something came; -1: none to watch.
  virtual int Handle() const { return -1; }
  // Lets a peer go: nothing more is taken from it or sent to it.
  virtual void Disconnect(int peer) { (void)peer; }
  // Sends what is queued and says goodbye to the peers, waiting a little for
  // it to leave.
  virtual void Close() {}
};

}  // namespace net
