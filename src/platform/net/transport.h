// What a net game needs of a link between machines: messages sent to a peer
// and what came from the peers. ENet between desktop games is one; a fake
// one in memory serves the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace net {

// Where a machine is seen on the network: an IPv4 address and a UDP port,
// in host byte order.
struct PeerAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  friend bool operator==(const PeerAddress&, const PeerAddress&) = default;
};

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
  // On the host: where a guest is seen from here, for the other guests to
  // link to it directly; none when it has no such link (WebSocket).
  virtual std::optional<PeerAddress> AddressOf(int peer) const {
    (void)peer;
    return std::nullopt;
  }
  // On a guest: a link of its own to another guest, known here as `peer`.
  // With `call` this end connects to `at`; otherwise only a connection from
  // the address `at` carrying `token` is taken. Joined comes when it is up,
  // Lost when it could not be made or went down. False: this link has none.
  virtual bool OpenDirect(int peer, PeerAddress at, std::uint32_t token, bool call) {
    (void)peer, (void)at, (void)token, (void)call;
    return false;
  }
  // Lets a peer go: nothing more is taken from it or sent to it.
  virtual void Disconnect(int peer) { (void)peer; }
  // Sends what is queued and says goodbye to the peers, waiting a little for
  // it to leave.
  virtual void Close() {}
};

}  // namespace net
