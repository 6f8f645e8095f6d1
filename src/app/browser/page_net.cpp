#include "app/browser/page_net.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <array>
#include <charconv>
#include <deque>
#include <memory>
#include <vector>

#include "platform/browser/browser.h"
#include "platform/browser/page_bridge.h"
#include "platform/machine/pause_overlay.h"
#include "platform/net/websocket_transport.h"

namespace {

using net::Transport;
using net::TransportEvent;

// The browser's WebSocket to the host, peer 0. Its events come between the
// game's waits; a wait sleeps in the page a little at a time until one has.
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
      return EM_TRUE;
    });
    emscripten_websocket_set_onmessage_callback(socket_, this, [](int, const EmscriptenWebSocketMessageEvent* e, void* self) {
      auto* link = static_cast<PageLink*>(self);
      // Text is not the game's; nothing longer than its largest message is taken.
      if (!e->isText && e->numBytes <= net::MaxMessageBytes && !link->closed_)
        link->events_.push_back({TransportEvent::Kind::Message, 0, {e->data, e->data + e->numBytes}});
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

  // Waits up to timeoutMs for the host to answer.
  bool Opened(double timeoutMs) {
    const double until = emscripten_get_now() + timeoutMs;
    while (!open_ && !failed_ && emscripten_get_now() < until) kiemura_wait(10);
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
      kiemura_wait(left < 5 ? left : 5);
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

// The page's keys and canvas for the net game's machine: the pause keys
// and the focus go to the machine's pause, as in the page's own game.
class PageFront final : public net::NetFront {
 public:
  std::string TakeTyped(PauseState& pause) override {
    std::string typed;
    std::array<std::uint8_t, 512> events{};
    for (;;) {
      const int n = kiemura_take_events(events.data(), static_cast<int>(events.size()));
      for (int i = 0; i + 1 < n; i += 2) {
        const std::uint8_t byte = events[static_cast<std::size_t>(i) + 1];
        switch (events[static_cast<std::size_t>(i)]) {
          case PageEvent::KeyDown: dropping_ = pause.KeyEndsPause() || pause.Paused(); break;
          case PageEvent::Byte:
            if (!dropping_) typed += static_cast<char>(byte);
            break;
          case PageEvent::Pause: pause.PauseKey(); break;
          case PageEvent::FocusLost: pause.FocusLost(); break;
          case PageEvent::FocusBack: pause.FocusBack(); break;
          default: break;
        }
      }
      if (n < static_cast<int>(events.size())) return typed;
    }
  }
  void Show() override { ShowScreenChanges(); }
  void ShowHold(bool held) override {
    if (held) {
      ShowScreenChanges();
      overlay_ = MakePauseOverlay();  // the keys and colours as they are now
    }
    kiemura_overlay(overlay_.argb.data(), overlay_.width, overlay_.height, held ? 1 : 0);
  }
  void Tell(const std::string& line) override { kiemura_net_news(line.c_str()); }

 private:
  PauseOverlay overlay_;
  bool dropping_ = false;  // the key coming in ended a pause or came while held
};

}  // namespace

net::NetStart JoinFromPage(std::string_view where, std::string_view version, net::HeaderFormat header) {
  std::string host(where);
  unsigned port = net::DefaultPort;
  if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
    const std::string digits = host.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535)
      return {"the port after the colon is not a port: " + digits, net::NetEndStatus};
    host.erase(colon);
  }
  // A name or an address, nothing that could change what the address says.
  if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string::npos)
    return {"no such host: " + host, net::NetEndStatus};
  net::NetSetup setup;
  setup.joinHost = host;
  setup.port = static_cast<std::uint16_t>(port);
  setup.header = header;
  setup.front = std::make_shared<PageFront>();
  setup.link = [host, port]() -> net::EnetStart {
    auto link = std::make_unique<PageLink>("ws://" + host + ":" + std::to_string(port) + "/");
    if (!link->Opened(5000)) return {nullptr, "no answer from " + host + ":" + std::to_string(port)};
    return {std::move(link), ""};
  };
  kiemura_net_news(("joining " + host + ":" + std::to_string(port)).c_str());
  return net::StartNetGame(std::move(setup), version);
}

// The page hosts no game and reaches a host only over its WebSocket.
namespace net {
EnetStart ListenHost(std::uint16_t) { return {nullptr, "the page cannot host a game"}; }
EnetStart ConnectEnet(const std::string&, std::uint16_t, unsigned) { return {nullptr, "the page joins over WebSocket only"}; }
EnetStart ConnectWebSocket(const std::string&, std::uint16_t, unsigned) { return {nullptr, "the page joins through its own link"}; }
bool OverWebSocket(int) { return false; }
}  // namespace net
