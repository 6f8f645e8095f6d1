#include "platform/net/websocket_transport.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/net/net_messages.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MostGuests = 2;
constexpr const char* ProtocolName = "kiemurakilpa";

class WebSocket final : public Transport {
 public:
  WebSocket(bool isHost, int firstPeer) : isHost_(isHost), nextId_(firstPeer) {}
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;
  ~WebSocket() override {
    Close();
    if (context_) lws_context_destroy(context_);
  }

  // The library's context: listening on the port (host) or none (guest).
  bool Start(int port) {
    lws_set_log_level(0, nullptr);  // the game says what went wrong itself
    protocols_[0] = {ProtocolName, &WebSocket::Callback, sizeof(int), 64 * 1024, 0, nullptr, 0};
    protocols_[1] = {nullptr, nullptr, 0, 0, 0, nullptr, 0};
    lws_context_creation_info info{};
    info.port = isHost_ ? port : CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols_.data();
    info.user = this;
    info.gid = -1;
    info.uid = -1;
    context_ = lws_create_context(&info);
    return context_ != nullptr;
  }

  bool Connect(const std::string& host, int port, unsigned timeoutMs, const StillWaiting& waiting) {
    lws_client_connect_info ci{};
    ci.context = context_;
    ci.address = host.c_str();
    ci.port = port;
    ci.path = "/";
    ci.host = host.c_str();
    ci.origin = host.c_str();
    ci.protocol = ProtocolName;
    ci.userdata = nullptr;
    lws* wsi = lws_client_connect_via_info(&ci);
    if (!wsi) return false;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int look = 1; !connected_ && !failed_ && Clock::now() < until; ++look) {
      Service(20);
      if (look % 3 == 0 && waiting && !waiting()) return false;
    }
    if (!connected_) return false;
    events_.clear();  // its joining is the connection itself
    return true;
  }

  void Send(int peer, std::span<const std::uint8_t> bytes, Delivery) override {
    const auto it = peers_.find(peer);
    if (it == peers_.end() || it->second.closing) return;
    std::vector<std::uint8_t> frame(LWS_PRE + bytes.size());
    std::copy(bytes.begin(), bytes.end(), frame.begin() + LWS_PRE);
    it->second.out.push_back(std::move(frame));
    lws_callback_on_writable(it->second.wsi);
  }

  std::optional<TransportEvent> Receive(unsigned milliseconds) override {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      if (!events_.empty()) {
        TransportEvent e = std::move(events_.front());
        events_.pop_front();
        return e;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) {
        Service(0);
        if (events_.empty()) return std::nullopt;
        continue;
      }
      Service(static_cast<unsigned>(left));
    }
  }

  void Disconnect(int peer) override {
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // What is queued leaves first; the connection closes when it has.
    it->second.closing = true;
    lws_callback_on_writable(it->second.wsi);
    Service(0);
  }

  void Close() override {
    if (closed_ || !context_) return;
    closed_ = true;
    for (auto& [id, peer] : peers_) {
      peer.closing = true;
      lws_callback_on_writable(peer.wsi);
    }
    // Until each guest has answered the close, which it does only once it has
    // read everything sent before it: over a lossy link a segment resent
    // takes a round trip and more, and a socket closed with the guest's
    // last words unread is reset, losing the host's last keys on the way.
    const auto until = Clock::now() + std::chrono::milliseconds(3000);
    while (!peers_.empty() && Clock::now() < until) Service(20);
  }

 private:
  struct Peer {
    lws* wsi = nullptr;
    std::deque<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> in;  // a message arriving in fragments
    bool tooLong = false;
    bool closing = false;
  };

  // One turn of the library's loop, waiting at most `milliseconds` for it.
  void Service(unsigned milliseconds) {
    if (milliseconds > 0) lws_sul_schedule(context_, 0, &wake_, [](lws_sorted_usec_list_t*) {},
                                           static_cast<lws_usec_t>(milliseconds) * LWS_US_PER_MS);
    lws_service(context_, milliseconds > 0 ? 0 : -1);
    lws_sul_cancel(&wake_);
  }

  // Small messages leave as they are sent, not gathered into larger segments.
  static void SendAtOnce(lws* wsi) {
    const int on = 1;
    setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  // The peer a callback is about: on the host the guest of the connection
  // (its id in the connection's own data), on a guest the host.
  std::map<int, Peer>::iterator PeerOf(const int* id) {
    return peers_.find(isHost_ ? (id != nullptr ? *id : -1) : 0);
  }

  static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    auto* self = static_cast<WebSocket*>(lws_context_user(lws_get_context(wsi)));
    if (!self) return 0;
    return self->Handle(wsi, reason, static_cast<int*>(user), in, len);
  }

  int Handle(lws* wsi, lws_callback_reasons reason, int* id, void* in, std::size_t len) {
    switch (reason) {
      case LWS_CALLBACK_ESTABLISHED: {
        if (!isHost_ || closed_ || peers_.size() >= MostGuests) return -1;
        *id = nextId_++;
        peers_[*id].wsi = wsi;
        SendAtOnce(wsi);
        events_.push_back({TransportEvent::Kind::Joined, *id, {}});
        return 0;
      }
      case LWS_CALLBACK_CLIENT_ESTABLISHED:
        connected_ = true;
        peers_[0].wsi = wsi;
        SendAtOnce(wsi);
        return 0;
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        failed_ = true;
        if (peers_.erase(0) > 0) events_.push_back({TransportEvent::Kind::Lost, 0, {}});
        return 0;
      case LWS_CALLBACK_RECEIVE:
      case LWS_CALLBACK_CLIENT_RECEIVE: {
        const auto it = PeerOf(id);
        if (it == peers_.end()) return -1;
        const int peerId = it->first;
        Peer& p = it->second;
        // Nothing longer than the largest message is gathered.
        if (p.in.size() + len > MaxMessageBytes) p.tooLong = true;
        else p.in.insert(p.in.end(), static_cast<const std::uint8_t*>(in), static_cast<const std::uint8_t*>(in) + len);
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
        if (!p.tooLong && !p.closing) events_.push_back({TransportEvent::Kind::Message, peerId, std::move(p.in)});
        p.in.clear();
        p.tooLong = false;
        return 0;
      }
      case LWS_CALLBACK_SERVER_WRITEABLE:
      case LWS_CALLBACK_CLIENT_WRITEABLE: {
        const auto it = PeerOf(id);
        if (it == peers_.end()) return -1;
        Peer& p = it->second;
        // Everything queued while the socket takes it: a turn of the loop
        // is not spent on each small message.
        while (!p.out.empty() && !lws_send_pipe_choked(wsi)) {
          std::vector<std::uint8_t>& frame = p.out.front();
          const std::size_t n = frame.size() - LWS_PRE;
          if (lws_write(wsi, frame.data() + LWS_PRE, n, LWS_WRITE_BINARY) < static_cast<int>(n)) return -1;
          p.out.pop_front();
        }
        if (!p.out.empty()) {
          lws_callback_on_writable(wsi);
        } else if (p.closing) {
          // A close frame, answered by the other end once it has read all
          // before it; without one the socket is shut at once, and the
          // other end's words still on the way make this end reset it,
          // taking its own last segments, still to be resent, with it.
          lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
          return -1;
        }
        return 0;
      }
      case LWS_CALLBACK_CLOSED:
      case LWS_CALLBACK_CLIENT_CLOSED: {
        const auto it = PeerOf(id);
        if (it == peers_.end() || it->second.wsi != wsi) return 0;
        const int peerId = it->first;
        const bool told = !it->second.closing;
        peers_.erase(it);
        if (told) events_.push_back({TransportEvent::Kind::Lost, peerId, {}});
        return 0;
      }
      default:
        return 0;
    }
  }

  bool isHost_;
  int nextId_;
  lws_context* context_ = nullptr;
  std::array<lws_protocols, 2> protocols_{};
  lws_sorted_usec_list_t wake_{};
  std::map<int, Peer> peers_;
  std::deque<TransportEvent> events_;
  bool connected_ = false, failed_ = false, closed_ = false;
};

// ENet and WebSocket side by side, as one link of the host.
class BothLinks final : public Transport {
 public:
  BothLinks(std::unique_ptr<Transport> enet, std::unique_ptr<Transport> web, int firstWebPeer)
      : enet_(std::move(enet)), web_(std::move(web)), firstWebPeer_(firstWebPeer) {}

  void Send(int peer, std::span<const std::uint8_t> bytes, Delivery delivery) override {
    LinkOf(peer).Send(peer, bytes, delivery);
  }

  std::optional<TransportEvent> Receive(unsigned milliseconds) override {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      // Each in turn, neither waiting long while the other may have news.
      for (Transport* link : {web_.get(), enet_.get()}) {
        while (auto event = link->Receive(0))
          if (auto taken = Take(std::move(*event))) return taken;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      if (auto event = enet_->Receive(static_cast<unsigned>(std::min<long long>(left, 2))))
        if (auto taken = Take(std::move(*event))) return taken;
    }
  }

  void Disconnect(int peer) override {
    guests_ -= static_cast<int>(std::erase(joined_, peer));
    LinkOf(peer).Disconnect(peer);
  }

  void Close() override {
    web_->Close();
    enet_->Close();
  }

 private:
  Transport& LinkOf(int peer) { return peer >= firstWebPeer_ ? *web_ : *enet_; }

  // At most two guests over both links together; a third is let go.
  std::optional<TransportEvent> Take(TransportEvent event) {
    if (event.kind == TransportEvent::Kind::Joined) {
      if (guests_ >= static_cast<int>(MostGuests)) {
        LinkOf(event.peer).Disconnect(event.peer);
        return std::nullopt;
      }
      ++guests_;
      joined_.push_back(event.peer);
    } else if (event.kind == TransportEvent::Kind::Lost) {
      guests_ -= static_cast<int>(std::erase(joined_, event.peer));
    }
    return event;
  }

  std::unique_ptr<Transport> enet_, web_;
  int firstWebPeer_;
  int guests_ = 0;
  std::vector<int> joined_;
};

constexpr int FirstWebPeer = 1000;

}  // namespace

bool OverWebSocket(int peer) { return peer >= FirstWebPeer; }

EnetStart ListenWebSocket(std::uint16_t port, int firstPeer) {
  auto socket = std::make_unique<WebSocket>(true, firstPeer);
  if (!socket->Start(port)) return EnetStart::Failed("cannot listen on TCP port " + std::to_string(port) + " (is another program using it?)");
  return {std::move(socket), {}};
}

EnetStart ConnectWebSocket(const std::string& host, std::uint16_t port, unsigned timeoutMs, const StillWaiting& waiting) {
  auto socket = std::make_unique<WebSocket>(false, 0);
  if (!socket->Start(0)) return EnetStart::Failed("cannot open a network socket");
  if (!socket->Connect(host, port, timeoutMs, waiting)) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return EnetStart::Failed("no answer from " + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + " over WebSocket");
  }
  return {std::move(socket), {}};
}

EnetStart ListenHost(std::uint16_t port) {
  EnetStart enet = ListenEnet(port);
  if (!enet.transport) return enet;
  EnetStart web = ListenWebSocket(port, FirstWebPeer);
  if (!web.transport) return web;
  return {std::make_unique<BothLinks>(std::move(enet.transport), std::move(web.transport), FirstWebPeer), {}};
}

}  // namespace net
