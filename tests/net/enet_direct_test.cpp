// Two guests' own link over ENet, made from the addresses the host sees them
// at: real sockets on the loopback only.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/net_run.h"
#include "platform/net/enet_transport.h"

namespace {

using net::Transport;
using net::TransportEvent;

// Turns every link's loop until `done` holds or `ms` have passed; what came
// on each is kept.
struct Links {
  std::vector<Transport*> links;
  std::vector<std::vector<TransportEvent>> seen;
  explicit Links(std::vector<Transport*> all) : links(std::move(all)), seen(links.size()) {}
  template <typename Done>
  bool Turn(Done done, unsigned ms = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      for (std::size_t i = 0; i < links.size(); ++i)
        while (auto e = links[i]->Receive(1)) seen[i].push_back(std::move(*e));
    }
    return true;
  }
  bool Has(std::size_t link, TransportEvent::Kind kind, int peer, const std::string& bytes = {}) const {
    for (const TransportEvent& e : seen[link])
      if (e.kind == kind && e.peer == peer && std::string(e.bytes.begin(), e.bytes.end()) == bytes) return true;
    return false;
  }
};

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The host tells where it sees each guest; the lower seat calls the higher
// there, and their link carries messages both ways. A call without the
// game's token is refused at once, and the guest called takes nothing from it.
TEST(EnetDirect, TwoGuestsLinkAtTheAddressesTheHostSeesAndRefuseStrangers) {
  const auto port = static_cast<std::uint16_t>(netrun::FreePort());
  net::EnetStart host = net::ListenEnet(port);
  ASSERT_TRUE(host.transport) << host.verdict.Why();
  std::vector<std::unique_ptr<Transport>> guests;
  std::vector<int> peers;
  for (int g = 0; g < 2; ++g) {
    auto joining = std::async(std::launch::async, [&] { return net::ConnectEnet("127.0.0.1", port, 3000); });
    while (joining.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      if (auto e = host.transport->Receive(5); e && e->kind == TransportEvent::Kind::Joined) peers.push_back(e->peer);
    net::EnetStart joined = joining.get();
    ASSERT_TRUE(joined.transport) << joined.verdict.Why();
    guests.push_back(std::move(joined.transport));
    // The guest's side of the handshake leaves as its loop turns.
    for (int i = 0; i < 300 && peers.size() < guests.size(); ++i) {
      guests.back()->Receive(0);
      if (auto e = host.transport->Receive(10); e && e->kind == TransportEvent::Kind::Joined) peers.push_back(e->peer);
    }
  }
  ASSERT_EQ(peers.size(), 2u);
  const auto at1 = host.transport->AddressOf(peers[0]), at2 = host.transport->AddressOf(peers[1]);
  ASSERT_TRUE(at1 && at2);
  EXPECT_EQ(at1->ip, 0x7f000001u);
  EXPECT_NE(at1->port, at2->port);
  EXPECT_FALSE(guests[0]->AddressOf(0)) << "a guest tells no addresses";

  constexpr std::uint32_t token = 0x5eed;
  Links links({host.transport.get(), guests[0].get(), guests[1].get()});
  ASSERT_TRUE(guests[1]->OpenDirect(1, *at1, token, false));
  // A call with another token: refused, nothing joined on the guest called.
  ASSERT_TRUE(guests[0]->OpenDirect(7, *at2, token + 1, true));
  EXPECT_TRUE(links.Turn([&] { return links.Has(1, TransportEvent::Kind::Lost, 7); }));
  ASSERT_TRUE(guests[0]->OpenDirect(2, *at2, token, true));
  ASSERT_TRUE(links.Turn([&] { return links.Has(1, TransportEvent::Kind::Joined, 2) && links.Has(2, TransportEvent::Kind::Joined, 1); }));
  for (const TransportEvent& e : links.seen[2]) EXPECT_EQ(e.peer, 1) << "the guest called took a stranger's call";
  guests[0]->Send(2, Bytes("from one"), Transport::Delivery::Unreliable);
  guests[1]->Send(1, Bytes("from two"), Transport::Delivery::Reliable);
  EXPECT_TRUE(links.Turn([&] {
    return links.Has(2, TransportEvent::Kind::Message, 1, "from one") && links.Has(1, TransportEvent::Kind::Message, 2, "from two");
  }));
  EXPECT_FALSE(links.Has(0, TransportEvent::Kind::Message, peers[0], "from one")) << "the host heard the guests' own link";
  // The link going down is told on the other end.
  guests[1]->Disconnect(1);
  EXPECT_TRUE(links.Turn([&] { return links.Has(1, TransportEvent::Kind::Lost, 2); }));
  // Each says goodbye while the others' loops turn too.
  auto one = std::async(std::launch::async, [&] { guests[0]->Close(); });
  auto two = std::async(std::launch::async, [&] { guests[1]->Close(); });
  host.transport->Close();
}

}  // namespace
