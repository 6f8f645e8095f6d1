#include "app/browser/page_net.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <deque>
#include <memory>
#include <optional>

#include "app/net_lobby.h"
#include "platform/browser/page_bridge.h"
#include "platform/machine/pause_overlay.h"
#include "platform/net/websocket_transport.h"

namespace {

using net::Transport;
using net::TransportEvent;

// The browser's WebSocket to the host, peer 0. Its events come between the
// game's waits and wake the wait they come in.
class PageLink final : public Transport {
 public:
  explicit PageLink(const std::string& url) {
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = "kiemurakilpa";
    attributes.createOnMainThread = EM_TRUE;
    socket_ = emscripten_websocket_new(&attributes);
    if (socket_ <= 0) {
      failed_ = true;
      return;
    }
    emscripten_websocket_set_onopen_callback(socket_, this, [](int, const EmscriptenWebSocketOpenEvent*, void* self) {
      static_cast<PageLink*>(self)->open_ = true;
      kiemura_wake();
      return EM_TRUE;
    });
    emscripten_websocket_set_onmessage_callback(socket_, this, [](int, const EmscriptenWebSocketMessageEvent* e, void* self) {
      auto* link = static_cast<PageLink*>(self);
      // Text is not the game's; nothing longer than its largest message is taken.
      if (!e->isText && e->numBytes <= net::MaxMessageBytes && !link->closed_) {
        link->events_.push_back({TransportEvent::Kind::Message, 0, {e->data, e->data + e->numBytes}});
        kiemura_wake();
      }
      return EM_TRUE;
    });
    emscripten_websocket_set_onerror_callback(socket_, this, [](int, const EmscriptenWebSocketErrorEvent*, void* self) {
      static_cast<void>(self);
      return EM_TRUE;  // the close that follows says it
    });
    emscripten_websocket_set_onclose_callback(socket_, this, [](int, const EmscriptenWebSocketCloseEvent*, void* self) {
      auto* link = static_cast<PageLink*>(self);
      if (!link->open_) link->failed_ = true;
      else if (!link->closed_) link->events_.push_back({TransportEvent::Kind::Lost, 0, {}});
      link->closed_ = true;
      kiemura_wake();
      return EM_TRUE;
    });
  }
  PageLink(const PageLink&) = delete;
  PageLink& operator=(const PageLink&) = delete;
  ~PageLink() override {
    if (socket_ > 0) {
      emscripten_websocket_close(socket_, 1000, "");
      emscripten_websocket_delete(socket_);
    }
  }

  // Waits up to timeoutMs for the host to answer, looking at `waiting` every
  // 50 ms; false when it did not, or the player left.
  bool Opened(double timeoutMs, const net::StillWaiting& waiting) {
    const double until = emscripten_get_now() + timeoutMs;
    while (!open_ && !failed_ && emscripten_get_now() < until) {
      kiemura_wait(50);
      if (waiting && !waiting()) return false;
    }
    return open_ && !failed_;
  }

  void Send(int, std::span<const std::uint8_t> bytes, Delivery) override {
    if (!open_ || closed_) return;
    emscripten_websocket_send_binary(socket_, const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  }

  std::optional<TransportEvent> Receive(unsigned milliseconds) override {
    const double until = emscripten_get_now() + milliseconds;
    for (;;) {
      if (!events_.empty()) {
        TransportEvent e = std::move(events_.front());
        events_.pop_front();
        return e;
      }
      const double left = until - emscripten_get_now();
      if (left <= 0) return std::nullopt;
      kiemura_wait(left);
    }
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (socket_ > 0) emscripten_websocket_close(socket_, 1000, "");
  }

 private:
  EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
  std::deque<TransportEvent> events_;
  bool open_ = false, failed_ = false, closed_ = false;
};

}  // namespace

std::string JoinUrl(const JoinTarget& target) { return "ws://" + HostAndPort(target) + "/"; }

net::NetStart JoinFromPage(std::string_view where, std::string_view version, net::HeaderFormat header) {
  const JoinTargetRead read = ReadJoinTarget(where);
  if (!read.verdict.Ok()) {
    net::NetStart refused{Verdict::Failed("no such host: " + std::string(where)), net::NetEndStatus};
    DrawNetStartFailed(refused.verdict.Why(), OwnGameHint);
    return refused;
  }
  const JoinTarget& target = read.target;
  net::NetSetup setup;
  setup.joinHost = target.host;
  setup.port = target.port;
  setup.header = header;
  setup.lobby = ShowNetLobby;
  setup.news = [](const std::string& line) { kiemura_net_news(line.c_str()); };
  const std::string shown = HostAndPort(target);
  setup.link = [url = JoinUrl(target), shown](const net::StillWaiting& waiting) -> net::EnetStart {
    auto link = std::make_unique<PageLink>(url);
    if (!link->Opened(net::ConnectLimit, waiting)) return net::EnetStart::Failed("no answer from " + shown);
    return {std::move(link), {}};
  };
  kiemura_net_news(("joining " + shown).c_str());
  net::NetStart start = net::StartNetGame(std::move(setup), version);
  EndNetLobby();
  if (!start.verdict.Ok() && start.status != 0) DrawNetStartFailed(start.verdict.Why(), OwnGameHint);
  return start;
}

// The page hosts no game and reaches a host only over its WebSocket.
namespace net {
EnetStart ListenHost(std::uint16_t) { return EnetStart::Failed("the page cannot host a game"); }
EnetStart ConnectEnet(const std::string&, std::uint16_t, unsigned, const StillWaiting&) {
  return EnetStart::Failed("the page joins over WebSocket only");
}
EnetStart ConnectWebSocket(const std::string&, std::uint16_t, unsigned, const StillWaiting&) {
  return EnetStart::Failed("the page joins through its own link");
}
bool OverWebSocket(int) { return false; }
}  // namespace net
