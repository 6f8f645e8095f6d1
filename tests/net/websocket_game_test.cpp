// The host's second link, WebSocket on the TCP port of the UDP port's number:
// a browser's way in. Real sockets on the loopback only.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

#include "net/net_run.h"
#include "platform/net/enet_transport.h"
#include "platform/net/net_messages.h"
#include "platform/net/websocket_transport.h"

namespace {

namespace fs = std::filesystem;
using net::Transport;
using net::TransportEvent;
using netrun::Machine;

// What comes on a link within `ms`, stopping at the first of `kind`.
std::optional<TransportEvent> Await(Transport& link, TransportEvent::Kind kind, unsigned ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until)
    if (auto e = link.Receive(20); e && e->kind == kind) return e;
  return std::nullopt;
}

// A guest connecting in a thread of its own while the host takes what comes:
// the host's side of the handshake needs its loop turning.
net::EnetStart ConnectWhileHosting(Transport& host, std::vector<TransportEvent>& seen,
                                   std::function<net::EnetStart()> connect) {
  auto guest = std::async(std::launch::async, std::move(connect));
  while (guest.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    if (auto e = host.Receive(5)) seen.push_back(std::move(*e));
  return guest.get();
}

// The host's news of a guest joined; the guest's loop turns too, for its
// side of the handshake to leave.
std::optional<TransportEvent> Joined(Transport& host, std::vector<TransportEvent>& seen, Transport* guest = nullptr) {
  for (auto it = seen.begin(); it != seen.end(); ++it)
    if (it->kind == TransportEvent::Kind::Joined) {
      TransportEvent e = std::move(*it);
      seen.erase(it);
      return e;
    }
  for (int i = 0; i < 100; ++i) {
    if (guest) guest->Receive(0);
    if (auto e = host.Receive(10); e && e->kind == TransportEvent::Kind::Joined) return e;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One guest over each link; messages go both ways whole, a large one too;
// a third guest is let go; a guest leaving is told.
TEST(HostLinks, AnEnetGuestAndAWebSocketGuestShareTheHost) {
  const auto port = static_cast<std::uint16_t>(netrun::FreePort());
  net::EnetStart host = net::ListenHost(port);
  ASSERT_TRUE(host.transport) << host.verdict.Why();
  Transport& h = *host.transport;

  std::vector<TransportEvent> seen;
  net::EnetStart web = ConnectWhileHosting(h, seen, [&] { return net::ConnectWebSocket("127.0.0.1", port, 2000); });
  ASSERT_TRUE(web.transport) << web.verdict.Why();
  const auto webJoined = Joined(h, seen);
  ASSERT_TRUE(webJoined);
  net::EnetStart enet = ConnectWhileHosting(h, seen, [&] { return net::ConnectEnet("127.0.0.1", port, 2000); });
  ASSERT_TRUE(enet.transport) << enet.verdict.Why();
  const auto enetJoined = Joined(h, seen, enet.transport.get());
  ASSERT_TRUE(enetJoined);
  EXPECT_NE(webJoined->peer, enetJoined->peer);

  // A third over WebSocket finds the game full: the host never hears of it.
  net::EnetStart third = ConnectWhileHosting(h, seen, [&] { return net::ConnectWebSocket("127.0.0.1", port, 500); });
  if (third.transport) {
    EXPECT_TRUE(Await(*third.transport, TransportEvent::Kind::Lost, 1000));
  }
  EXPECT_FALSE(Joined(h, seen));

  const std::string large(300000, 'x');
  web.transport->Send(0, Bytes("from the page"), Transport::Delivery::Unreliable);
  web.transport->Send(0, Bytes(large), Transport::Delivery::Reliable);
  enet.transport->Send(0, Bytes("from the desktop"), Transport::Delivery::Reliable);
  std::map<int, std::vector<std::string>> got;
  for (int i = 0; i < 300 && got[webJoined->peer].size() + got[enetJoined->peer].size() < 3; ++i) {
    if (auto e = h.Receive(10); e && e->kind == TransportEvent::Kind::Message)
      got[e->peer].emplace_back(e->bytes.begin(), e->bytes.end());
    web.transport->Receive(0);
  }
  EXPECT_EQ(got[webJoined->peer], (std::vector<std::string>{"from the page", large}));
  EXPECT_EQ(got[enetJoined->peer], (std::vector<std::string>{"from the desktop"}));

  h.Send(webJoined->peer, Bytes(large), Transport::Delivery::Reliable);
  h.Send(enetJoined->peer, Bytes("to the desktop"), Transport::Delivery::Reliable);
  std::optional<TransportEvent> toWeb, toEnet;
  for (int i = 0; i < 300 && !(toWeb && toEnet); ++i) {
    h.Receive(5);
    if (!toWeb) toWeb = web.transport->Receive(5);
    if (!toEnet) toEnet = enet.transport->Receive(5);
  }
  ASSERT_TRUE(toWeb && toEnet);
  EXPECT_EQ(std::string(toWeb->bytes.begin(), toWeb->bytes.end()), large);
  EXPECT_EQ(std::string(toEnet->bytes.begin(), toEnet->bytes.end()), "to the desktop");

  // The page's tab closes: the host learns it, and a new guest may come.
  web.transport.reset();
  const auto lost = Await(h, TransportEvent::Kind::Lost);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->peer, webJoined->peer);
  net::EnetStart again = ConnectWhileHosting(h, seen, [&] { return net::ConnectWebSocket("127.0.0.1", port, 2000); });
  ASSERT_TRUE(again.transport) << again.verdict.Why();
  EXPECT_TRUE(Joined(h, seen));
}

// A message longer than any the game sends is dropped whole, and what comes
// after it still arrives.
TEST(HostLinks, AnOversizedWebSocketMessageIsDropped) {
  const auto port = static_cast<std::uint16_t>(netrun::FreePort());
  net::EnetStart host = net::ListenWebSocket(port, 1000);
  ASSERT_TRUE(host.transport) << host.verdict.Why();
  std::vector<TransportEvent> seen;
  net::EnetStart web = ConnectWhileHosting(*host.transport, seen, [&] { return net::ConnectWebSocket("127.0.0.1", port, 2000); });
  ASSERT_TRUE(web.transport) << web.verdict.Why();
  ASSERT_TRUE(Joined(*host.transport, seen));
  web.transport->Send(0, std::vector<std::uint8_t>(net::MaxMessageBytes + 1, 7), Transport::Delivery::Reliable);
  web.transport->Send(0, Bytes("after"), Transport::Delivery::Reliable);
  std::optional<TransportEvent> e;
  for (int i = 0; i < 2000 && !e; ++i) {
    web.transport->Receive(0);
    e = host.transport->Receive(5);
    if (e && e->kind != TransportEvent::Kind::Message) e.reset();
  }
  ASSERT_TRUE(e);
  EXPECT_EQ(std::string(e->bytes.begin(), e->bytes.end()), "after");
}

// The lockstep resends what is lost and counts ten silent seconds as a lost
// seat, so an unreliable message must never be thrown away by the sender.
// ENet's own throttle does so when round trips jump (a busy machine, a
// jittery line): over the loopback, which loses nothing, every one arrives
// while the guest answers now at once, now a quarter of a second late.
TEST(HostLinks, AnEnetLinkKeepsEveryUnreliableMessageWhenRoundTripsJump) {
  const auto port = static_cast<std::uint16_t>(netrun::FreePort());
  net::EnetStart host = net::ListenEnet(port);
  ASSERT_TRUE(host.transport) << host.verdict.Why();
  Transport& h = *host.transport;
  std::vector<TransportEvent> seen;
  net::EnetStart guest = ConnectWhileHosting(h, seen, [&] { return net::ConnectEnet("127.0.0.1", port, 2000); });
  ASSERT_TRUE(guest.transport) << guest.verdict.Why();
  const auto joined = Joined(h, seen, guest.transport.get());
  ASSERT_TRUE(joined);

  int sent = 0, got = 0;
  const auto start = std::chrono::steady_clock::now();
  // Past ENet's five-second measuring period, so that a jump can count.
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(8000)) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Quick answers for six seconds, then a late answer every other look.
    const bool late = ms > 6000 && (ms / 100) % 2 == 0;
    h.Send(joined->peer, Bytes("r"), Transport::Delivery::Reliable);
    h.Send(joined->peer, Bytes("u" + std::to_string(sent++)), Transport::Delivery::Unreliable);
    h.Receive(10);
    if (late) {
      usleep(250000);
      h.Receive(0);
    }
    while (auto e = guest.transport->Receive(0))
      if (e->kind == TransportEvent::Kind::Message && e->bytes.front() == 'u') ++got;
  }
  for (int i = 0; i < 100 && got < sent; ++i) {
    h.Receive(5);
    while (auto e = guest.transport->Receive(5))
      if (e->kind == TransportEvent::Kind::Message && e->bytes.front() == 'u') ++got;
  }
  EXPECT_EQ(got, sent);
}

const std::string HostScript =
    "key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n"
    "wait 6000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n";
const std::string GuestScript = "wait 8000\nkey 8\nwait 1000\nkey 4\nwait 60000\n";

// A three-player game whose guests come one over each link: the host relays
// between them, and all three recordings show the same pictures.
TEST(WebSocketGame, AGuestOverEachLinkPlaysTheSameGame) {
  const fs::path root = fs::temp_directory_path() / ("kiemura-ws-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const std::string port = std::to_string(netrun::FreePort());
  {
    Machine host(root / "host", HostScript), enet(root / "enet", GuestScript), web(root / "web", GuestScript);
    host.Start({"--host", port, "--players", "3"});
    web.Start({"--join", "ws://127.0.0.1:" + port}, "sleep 0.3 &&");
    enet.Start({"--join", "127.0.0.1:" + port}, "sleep 0.6 &&");
    EXPECT_EQ(host.Wait(60), 0) << host.Err();
    EXPECT_EQ(web.Wait(20), 0) << web.Err();
    EXPECT_EQ(enet.Wait(20), 0) << enet.Err();
    const auto screens = host.Screens(500);
    EXPECT_GE(screens.size(), 25u);
    EXPECT_EQ(web.Screens(500), screens);
    EXPECT_EQ(enet.Screens(500), screens);
    EXPECT_EQ(web.Out(), host.Out());
    EXPECT_TRUE(fs::is_empty(web.Dir() / "game"));
    // The WebSocket guest joined first: player 2, steering with its own keys.
    const std::string replay = netrun::Slurp(host.Dir() / "run.rec");
    EXPECT_NE(replay.find("key r\n"), std::string::npos) << "player 2's up";
    EXPECT_NE(replay.find("key o\n"), std::string::npos) << "player 3's up";
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
