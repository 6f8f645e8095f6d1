#include "platform/net/enet_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include <arpa/inet.h>

#include "platform/net/net_messages.h"

namespace net {

namespace {

constexpr enet_uint8 ReliableChannel = 0, UnreliableChannel = 1;
constexpr std::size_t MostGuests = 2;

// ENet's throttle throws unreliable packets away at the sender when round
// trips rise, down to every one of them; the lockstep resends its keys itself
// and takes ten silent seconds for a lost seat, so a busy machine or a
// jittery line would drop a seat that is still there. The throttle stays open.
void KeepThrottleOpen(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

bool EnetReady() {
  static const bool ready = enet_initialize() == 0;
  return ready;
}

class Enet final : public Transport {
 public:
  Enet(ENetHost* host, bool isHost) : host_(host), isHost_(isHost) {
    // Nothing bigger than a start header is taken from anyone.
    host_->maximumPacketSize = MaxMessageBytes;
  }
  Enet(const Enet&) = delete;
  Enet& operator=(const Enet&) = delete;
  ~Enet() override {
    Close();
    enet_host_destroy(host_);
  }

  void SetServer(ENetPeer* server) {
    KeepThrottleOpen(server);
    peers_[0] = server;
  }

  void Send(int peer, std::span<const std::uint8_t> bytes, Delivery delivery) override {
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const bool reliable = delivery == Delivery::Reliable;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return;
    if (enet_peer_send(it->second, reliable ? ReliableChannel : UnreliableChannel, packet) != 0)
      enet_packet_destroy(packet);
    // Keys go out at once rather than at the next look.
    enet_host_flush(host_);
  }

  int Handle() const override { return static_cast<int>(host_->socket); }

  std::optional<TransportEvent> Receive(unsigned milliseconds) override {
    ENetEvent event;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      const int got = enet_host_service(host_, &event, static_cast<enet_uint32>(std::max<long long>(0, left.count())));
      if (got <= 0) return std::nullopt;
      if (auto taken = Take(event)) return taken;
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    }
  }

  void Disconnect(int peer) override {
    expected_.erase(peer);
    if (const auto call = calling_.find(peer); call != calling_.end()) {
      enet_peer_reset(call->second);
      calling_.erase(call);
    }
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    enet_peer_disconnect_later(it->second, 0);
    enet_host_flush(host_);
    peers_.erase(it);
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    for (auto& [id, peer] : peers_) enet_peer_disconnect_later(peer, 0);
    // Until each peer has taken the goodbye, which leaves after the last keys:
    // over a lossy link each may need resending, a round trip or more.
    ENetEvent event;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (!peers_.empty() && std::chrono::steady_clock::now() < until) {
      if (enet_host_service(host_, &event, 20) > 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT)
          if (const auto id = IdOf(event.peer)) peers_.erase(*id);
      }
    }
    for (auto& [id, peer] : peers_) enet_peer_reset(peer);
    for (auto& [id, peer] : calling_) enet_peer_reset(peer);
    peers_.clear();
    calling_.clear();
    expected_.clear();
  }

  std::optional<PeerAddress> AddressOf(int peer) const override {
    const auto it = peers_.find(peer);
    if (!isHost_ || it == peers_.end()) return std::nullopt;
    return PeerAddress{ntohl(it->second->address.host), it->second->address.port};
  }

  bool OpenDirect(int peer, PeerAddress at, std::uint32_t token, bool call) override {
    if (isHost_ || closed_ || peer == 0 || peers_.contains(peer) || calling_.contains(peer)) return false;
    if (!call) {
      expected_[peer] = {at, token};
      return true;
    }
    ENetAddress address{};
    address.host = htonl(at.ip);
    address.port = at.port;
    ENetPeer* other = enet_host_connect(host_, &address, 2, token);
    if (!other) return false;
    calling_[peer] = other;
    enet_host_flush(host_);
    return true;
  }

 private:
  // The number a peer of ours is known by; none for a stranger.
  std::optional<int> IdOf(const ENetPeer* peer) const {
    for (const auto& [id, p] : peers_)
      if (p == peer) return id;
    return std::nullopt;
  }

  // A guest takes a connection only from another guest of its game: from
  // the address the host told, with the game's token, once.
  std::optional<int> Expected(const ENetEvent& event) {
    for (auto it = expected_.begin(); it != expected_.end(); ++it) {
      const int id = it->first;
      const auto& [at, token] = it->second;
      if (ntohl(event.peer->address.host) != at.ip || event.data != token || peers_.contains(id)) continue;
      expected_.erase(it);
      return id;
    }
    return std::nullopt;
  }

  std::optional<TransportEvent> Take(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        std::optional<int> id;
        if (const auto calling = std::find_if(calling_.begin(), calling_.end(), [&](const auto& c) { return c.second == event.peer; });
            calling != calling_.end()) {
          id = calling->first;
          calling_.erase(calling);
        } else if (closed_) {
        } else if (isHost_ && peers_.size() < MostGuests) {
          id = nextId_++;
        } else if (!isHost_) {
          id = Expected(event);
        }
        if (!id) {
          // A stranger calling a guest hears no at once; a caller past the
          // host's room is let go.
          if (isHost_) enet_peer_reset(event.peer);
          else enet_peer_disconnect_now(event.peer, 0);
          return std::nullopt;
        }
        KeepThrottleOpen(event.peer);
        peers_[*id] = event.peer;
        return TransportEvent{TransportEvent::Kind::Joined, *id, {}};
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const std::optional<int> id = IdOf(event.peer);
        std::optional<TransportEvent> taken;
        if (id) taken = TransportEvent{TransportEvent::Kind::Message, *id, {event.packet->data, event.packet->data + event.packet->dataLength}};
        enet_packet_destroy(event.packet);
        return taken;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // A call not answered ends here too.
        for (auto it = calling_.begin(); it != calling_.end(); ++it)
          if (it->second == event.peer) {
            const int id = it->first;
            calling_.erase(it);
            return TransportEvent{TransportEvent::Kind::Lost, id, {}};
          }
        const std::optional<int> id = IdOf(event.peer);
        if (!id) return std::nullopt;
        peers_.erase(*id);
        return TransportEvent{TransportEvent::Kind::Lost, *id, {}};
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
    return std::nullopt;
  }

  ENetHost* host_;
  bool isHost_;
  bool closed_ = false;
  int nextId_ = 1;
  std::map<int, ENetPeer*> peers_;
  std::map<int, ENetPeer*> calling_;  // a guest's calls to another guest, not yet answered
  std::map<int, std::pair<PeerAddress, std::uint32_t>> expected_;  // a guest's calls awaited: from where, with what token
};

}  // namespace

EnetStart ListenEnet(std::uint16_t port) {
  if (!EnetReady()) return EnetStart::Failed("the network library did not start");
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  // Room for a third caller, who is told the game is full.
  ENetHost* host = enet_host_create(&address, MostGuests + 1, 2, 0, 0);
  if (!host) return EnetStart::Failed("cannot listen on port " + std::to_string(port) + " (is another game using it?)");
  return {std::make_unique<Enet>(host, true), {}};
}

EnetStart ConnectEnet(const std::string& hostName, std::uint16_t port, unsigned timeoutMs, const StillWaiting& waiting) {
  if (!EnetReady()) return EnetStart::Failed("the network library did not start");
  ENetAddress address{};
  if (enet_address_set_host(&address, hostName.c_str()) != 0) return EnetStart::Failed("no such host: " + hostName);
  address.port = port;
  // Room for the host, another guest's direct link and a stranger refused.
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  any.port = ENET_PORT_ANY;
  ENetHost* host = enet_host_create(&any, MostGuests + 1, 2, 0, 0);
  if (!host) return EnetStart::Failed("cannot open a network socket");
  auto transport = std::make_unique<Enet>(host, false);
  ENetPeer* server = enet_host_connect(host, &address, 2, 0);
  if (!server) return EnetStart::Failed("cannot connect to " + hostName);
  ENetEvent event;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (enet_host_service(host, &event, 50) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
      transport->SetServer(server);
      return {std::move(transport), {}};
    }
    if (waiting && !waiting()) break;
  }
  enet_peer_reset(server);
  return EnetStart::Failed("no answer from " + hostName + ":" + std::to_string(port));
}

}  // namespace net
