#include "platform/net/net_game.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/machine/online.h"
#include "platform/machine/text_file.h"
#include "platform/net/enet_transport.h"
#include "platform/net/websocket_transport.h"
#include "platform/net/lockstep.h"
#include "platform/net/net_session.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

KeyTranslation translation = nullptr;

// The session of the net game running, whatever backend its clock is.
std::unique_ptr<NetSession> session;

// The game begins on this machine: headless on a machine of its own; in the
// window or the page with the session as its clock's key gate.
void Play(std::unique_ptr<Transport> transport, int seat, int seats, std::array<int, MaxSeats> peers, std::uint8_t direct,
          std::uint32_t delay, std::uint64_t seed, KeyScript script, const NetSetup& setup) {
  session = std::make_unique<NetSession>(std::move(transport), seat, seats, peers, direct, delay, translation);
  SetOnlineGame(true);
  if (setup.news) {
    session->SetNews(setup.news);
    setup.news("input delay " + std::to_string(delay) + " ms");
  }
  if (setup.headless) {
    BuildMachine(setup.headless(*session, seed, script));
  } else {
    Backend& backend = *TheMachine().backend;
    backend.UseSeedBase(seed);
    backend.SetKeyGate(session.get());
  }
}

// The bundled levels and the game's own files of its directory, whatever
// the case of their names there: what every machine must hold alike.
std::vector<EmbeddedFile> HostFiles() {
  GameFileStore& store = TheMachine().files->Store();
  std::vector<EmbeddedFile> files;
  for (const FilePlace place : {FilePlace::Levels, FilePlace::Game}) {
    for (const std::string& name : store.Names(place)) {
      if (place == FilePlace::Game && !IsOwnFileName(name)) continue;
      const FileRead read = store.Read(place, name);
      files.push_back({place, name, read.Ok() ? std::optional<std::string>(read.bytes) : std::nullopt});
    }
  }
  return files;
}

// The addresses a host gives out: every IPv4 address of its interfaces.
std::vector<std::string> OwnAddresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[NI_MAXHOST];
    if (getnameinfo(a->ifa_addr, sizeof(sockaddr_in), text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
      found.emplace_back(text);
  }
  freeifaddrs(list);
  return found;
}

std::uint64_t Since(Clock::time_point from) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
}

struct Joiner {
  int peer = 0;
  bool hello = false;
  std::vector<std::uint32_t> roundTrips;
  std::uint64_t lastPing = 0;
};

constexpr std::size_t RoundTripSamples = 8;
// How long the host waits for its ENet guests to link to each other, and
// how long a guest tries.
constexpr std::uint64_t DirectLimit = 3000;
constexpr std::uint64_t DirectTry = 2500;

// A high percentile of a path's round trips measured: of eight, the
// second highest.
std::uint32_t HighRoundTrip(std::vector<std::uint32_t> trips) {
  if (trips.empty()) return 0;
  std::sort(trips.begin(), trips.end());
  return trips[trips.size() - 1 - trips.size() / 8];
}

// What the input delay adds to the slowest way a key travels: a horizon held
// back a gap (twice that by a host relaying), and a little for the
// machines' own delays in sending and taking.
constexpr std::uint32_t RelayedMargin = 2 * QuietGap;
constexpr std::uint32_t DirectMargin = DirectQuietGap + 5;

// Guests over ENet link to each other directly before the start: the host
// tells each where it sees the others, and each says how it went, with the
// round trip of the link. The guest seats linked so, and the highest round
// trip between them; a pair not linked within the time is relayed.
struct DirectLinks {
  std::uint8_t seats = 0;
  std::uint32_t roundTrip = 0;
  std::vector<int> lost;  // guests whose link to the host went meanwhile
  bool Has(std::size_t seat) const { return (seats >> seat & 1u) != 0; }
};
DirectLinks LinkGuests(Transport& link, const std::vector<int>& peers, const std::function<void()>& lobby) {
  std::vector<std::pair<int, PeerAddress>> enet;  // seat, address
  for (std::size_t i = 0; i < peers.size(); ++i)
    if (const auto at = link.AddressOf(peers[i])) enet.emplace_back(static_cast<int>(i) + 1, *at);
  if (enet.size() < 2) return {};
  const auto token = static_cast<std::uint32_t>(std::random_device{}());
  for (const auto& [seat, at] : enet) {
    Peers m{static_cast<std::uint8_t>(seat), token, {}};
    for (const auto& [other, there] : enet)
      if (other != seat) m.others.push_back({static_cast<std::uint8_t>(other), there});
    link.Send(peers[static_cast<std::size_t>(seat) - 1], Encode(m), Transport::Delivery::Reliable);
  }
  // What each guest said of each other guest: the round trip, 0 when not linked.
  std::map<std::pair<int, int>, std::uint32_t> said;
  DirectLinks linked;
  const auto began = Clock::now();
  while (said.size() < enet.size() * (enet.size() - 1) && Since(began) < DirectLimit) {
    lobby();
    const auto event = link.Receive(20);
    if (!event) continue;
    const auto from = std::find(peers.begin(), peers.end(), event->peer);
    if (from == peers.end()) continue;
    const int seat = static_cast<int>(from - peers.begin()) + 1;
    if (event->kind == TransportEvent::Kind::Lost) {
      // Gone: it links to no one, and its game will not begin.
      linked.lost.push_back(event->peer);
      for (const auto& [other, there] : enet)
        if (other != seat) {
          said.emplace(std::pair(seat, other), 0);
          said.emplace(std::pair(other, seat), 0);
        }
    }
    if (event->kind != TransportEvent::Kind::Message) continue;
    const ReadResult read = ReadMessage(event->bytes);
    const auto* path = read.message ? std::get_if<Path>(&*read.message) : nullptr;
    if (!path || path->seat == seat || path->seat > peers.size()) continue;
    said.emplace(std::pair(seat, static_cast<int>(path->seat)), path->direct ? std::max<std::uint32_t>(1, path->roundTrip) : 0);
  }
  for (const auto& [seat, at] : enet)
    for (const auto& [other, there] : enet) {
      if (other <= seat) continue;
      const auto one = said.find({seat, other}), two = said.find({other, seat});
      if (one == said.end() || two == said.end() || one->second == 0 || two->second == 0) continue;
      linked.seats = static_cast<std::uint8_t>(linked.seats | 1u << seat | 1u << other);
      linked.roundTrip = std::max({linked.roundTrip, one->second, two->second});
    }
  return linked;
}
constexpr std::uint64_t LobbyLimit = 10 * 60 * 1000;
// How long the host waits for its guests to have the start header.
constexpr std::uint64_t BeginLimit = 30 * 1000;

NetStart Host(const NetSetup& setup, std::string_view version, KeyScript script) {
  EnetStart listen = ListenHost(setup.port);
  if (!listen.transport) return {std::move(listen.verdict), NetEndStatus};
  Transport& link = *listen.transport;
  std::string addresses;
  const std::vector<std::string> own = OwnAddresses();
  for (const std::string& a : own) addresses += " " + a;
  Say("hosting on UDP port " + std::to_string(setup.port) + " (and TCP " + std::to_string(setup.port) + " for the page); this machine's addresses:" + addresses);
  const auto began = Clock::now();
  std::vector<Joiner> guests;
  const auto ready = [&] {
    return std::count_if(guests.begin(), guests.end(), [](const Joiner& j) {
      return j.hello && j.roundTrips.size() >= RoundTripSamples;
    });
  };
  bool startAsked = false;  // Enter in the lobby, with a guest in
  // --players N starts by itself when N are in; without it Enter starts.
  while (setup.players > 0 ? ready() + 1 < setup.players : !(startAsked && ready() >= 1)) {
    if (Since(began) > LobbyLimit) return {Verdict::Failed("no one joined in ten minutes"), NetEndStatus};
    if (setup.lobby) {
      LobbyView view{true, setup.port, {}, false, own, {}, setup.players};
      for (const Joiner& j : guests)
        if (j.hello) view.guests.push_back(j.roundTrips.empty() ? std::nullopt : std::optional(j.roundTrips.back()));
      const LobbyAnswer answer = setup.lobby(view);
      if (answer == LobbyAnswer::Leave) return {Verdict::Failed("the lobby was left"), 0};
      if (answer == LobbyAnswer::Start) startAsked = true;
    }
    const std::uint64_t now = Since(began) + 1;
    for (Joiner& j : guests)
      if (j.hello && j.roundTrips.size() < RoundTripSamples && now - j.lastPing >= 50) {
        j.lastPing = now;
        link.Send(j.peer, Encode(Ping{static_cast<std::uint32_t>(now)}), Transport::Delivery::Unreliable);
      }
    const auto event = link.Receive(20);
    if (!event) continue;
    const auto joiner = std::find_if(guests.begin(), guests.end(), [&](const Joiner& j) { return j.peer == event->peer; });
    if (event->kind == TransportEvent::Kind::Joined) {
      guests.push_back(Joiner{event->peer, false, {}, 0});
    } else if (event->kind == TransportEvent::Kind::Lost) {
      if (joiner != guests.end()) guests.erase(joiner);
    } else if (joiner != guests.end()) {
      const ReadResult read = ReadMessage(event->bytes);
      if (!read.message) continue;
      if (const auto* hello = std::get_if<Hello>(&*read.message)) {
        if (hello->version != version) {
          // Told at once, with both versions named.
          link.Send(event->peer, Encode(Refused{"another version: the host has " + std::string(version) + ", the guest " + hello->version}),
                    Transport::Delivery::Reliable);
          link.Disconnect(event->peer);
          guests.erase(joiner);
          continue;
        }
        joiner->hello = true;
        Say(SeatName(static_cast<int>(joiner - guests.begin()) + 1) + " joined");
      } else if (const auto* pong = std::get_if<Pong>(&*read.message)) {
        // Timed as it came, not from before the wait for it.
        joiner->roundTrips.push_back(static_cast<std::uint32_t>(Since(began) + 1) - pong->stamp);
      }
    }
  }
  // The ones in, in join order, are the seats.
  std::erase_if(guests, [](const Joiner& j) { return !(j.hello && j.roundTrips.size() >= RoundTripSamples); });
  const int seats = static_cast<int>(guests.size()) + 1;
  std::vector<int> guestPeers;
  for (const Joiner& j : guests) guestPeers.push_back(j.peer);
  // The lobby stays on screen while the game is made ready.
  const auto showLobby = [&] {
    if (!setup.lobby) return;
    LobbyView view{true, setup.port, {}, false, own, {}, setup.players};
    for (const Joiner& j : guests) view.guests.push_back(j.roundTrips.back());
    (void)setup.lobby(view);
  };
  const DirectLinks linked = LinkGuests(link, guestPeers, showLobby);
  // The input delay: the slowest way a key travels, host to guest and guest
  // to guest (straight or through the host), each leg at a high percentile
  // of its round trips measured, and a margin.
  std::uint32_t oneWay = 0;
  std::vector<std::uint32_t> legs;
  bool relayed = false;
  for (const Joiner& j : guests) {
    const std::uint32_t highest = HighRoundTrip(j.roundTrips);
    // Over WebSocket a lost segment holds up all that follows it until it
    // is sent again, about a round trip later.
    legs.push_back(highest / 2 + (OverWebSocket(j.peer) ? highest : 0));
    oneWay = std::max(oneWay, legs.back());
  }
  for (std::size_t a = 0; a < legs.size(); ++a)
    for (std::size_t b = a + 1; b < legs.size(); ++b) {
      const bool straight = linked.Has(a + 1) && linked.Has(b + 1);
      oneWay = std::max(oneWay, straight ? linked.roundTrip / 2 : legs[a] + legs[b]);
      relayed = relayed || !straight;
    }
  const std::uint32_t delay = std::clamp<std::uint32_t>(oneWay + (relayed ? RelayedMargin : DirectMargin), 20, 1000);
  const std::uint64_t seed = setup.headless ? script.seed : std::random_device{}();
  const std::string header = setup.header.write(seed, HostFiles());
  std::array<int, MaxSeats> peers{};
  for (std::size_t i = 0; i < guests.size(); ++i) {
    peers[i + 1] = guests[i].peer;
    // A guest linked takes the other linked guests' keys straight from them.
    const auto others = static_cast<std::uint8_t>(linked.Has(i + 1) ? linked.seats & ~(1u << (i + 1)) : 0);
    link.Send(guests[i].peer,
              Encode(Start{std::string(version), static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(seats), delay,
                           others, header}),
              Transport::Delivery::Reliable);
  }
  // The header takes a while to reach a guest over a slow line: the host's
  // game begins once every guest's has, or the guest is gone, so that the
  // host does not wait at its first steps for keys still far off.
  std::vector<bool> begun(guests.size(), false);
  for (std::size_t i = 0; i < guests.size(); ++i)
    begun[i] = std::find(linked.lost.begin(), linked.lost.end(), guests[i].peer) != linked.lost.end();
  const auto sent = Clock::now();
  while (std::find(begun.begin(), begun.end(), false) != begun.end() && Since(sent) < BeginLimit) {
    showLobby();
    const auto event = link.Receive(20);
    if (!event) continue;
    for (std::size_t i = 0; i < guests.size(); ++i) {
      if (guests[i].peer != event->peer) continue;
      if (event->kind == TransportEvent::Kind::Lost) begun[i] = true;
      if (event->kind != TransportEvent::Kind::Message) continue;
      const ReadResult read = ReadMessage(event->bytes);
      if (read.message && std::holds_alternative<Begun>(*read.message) &&
          std::get<Begun>(*read.message).seat == static_cast<int>(i) + 1)
        begun[i] = true;
    }
  }
  if (seats == 3)
    Say(linked.seats != 0 ? "the guests send their keys to each other directly (round trip " + std::to_string(linked.roundTrip) + " ms)"
                          : "the guests' keys to each other go through the host");
  Say("the game starts; input delay " + std::to_string(delay) + " ms");
  Play(std::move(listen.transport), 0, seats, peers, linked.seats, delay, seed, std::move(script), setup);
  return {};
}

NetStart Join(const NetSetup& setup, std::string_view version, KeyScript script) {
  // The lobby says that the guest is connecting while it waits for the host.
  bool left = false;
  const StillWaiting waiting = [&] {
    if (setup.lobby && setup.lobby(LobbyView{false, setup.port, setup.joinHost, true, {}, {}, 0}) == LobbyAnswer::Leave)
      left = true;
    return !left;
  };
  waiting();
  EnetStart joined = left              ? EnetStart{}
                     : setup.link      ? setup.link(waiting)
                     : setup.webSocket ? ConnectWebSocket(setup.joinHost, setup.port, ConnectLimit, waiting)
                                       : ConnectEnet(setup.joinHost, setup.port, ConnectLimit, waiting);
  if (left) return {Verdict::Failed("the lobby was left"), 0};
  if (!joined.transport) return {std::move(joined.verdict), NetEndStatus};
  Transport& link = *joined.transport;
  link.Send(0, Encode(Hello{std::string(version)}), Transport::Delivery::Reliable);
  const auto began = Clock::now();
  // The links to the other guests the host told of, by their seats, until
  // the host has been told how each went.
  struct Direct {
    std::uint64_t since = 0;
    bool up = false, said = false;
    std::uint64_t lastPing = 0;
    std::vector<std::uint32_t> roundTrips;
  };
  std::map<int, Direct> directs;
  const auto say = [&](int seat, Direct& d, bool up) {
    if (d.said) return;
    d.said = true;
    link.Send(0, Encode(Path{static_cast<std::uint8_t>(seat), up, up ? HighRoundTrip(d.roundTrips) : 0}), Transport::Delivery::Reliable);
    if (!up) link.Disconnect(seat);
  };
  for (;;) {
    if (Since(began) > LobbyLimit) return {Verdict::Failed("the host did not start the game in ten minutes"), NetEndStatus};
    if (setup.lobby &&
        setup.lobby(LobbyView{false, setup.port, setup.joinHost, false, {}, {}, 0}) == LobbyAnswer::Leave)
      return {Verdict::Failed("the lobby was left"), 0};
    const std::uint64_t now = Since(began) + 1;
    for (auto& [seat, d] : directs) {
      if (d.said) continue;
      if (now - d.since > DirectTry) say(seat, d, false);
      else if (d.up && d.roundTrips.size() >= RoundTripSamples) say(seat, d, true);
      else if (d.up && now - d.lastPing >= 50) {
        d.lastPing = now;
        link.Send(seat, Encode(Ping{static_cast<std::uint32_t>(now)}), Transport::Delivery::Unreliable);
      }
    }
    const auto event = link.Receive(directs.empty() ? 50 : 10);
    if (!event) continue;
    if (event->peer != 0) {
      // Another guest's link: only its round trips are taken before the start.
      const auto d = directs.find(event->peer);
      if (d == directs.end()) continue;
      if (event->kind == TransportEvent::Kind::Joined) d->second.up = true;
      if (event->kind == TransportEvent::Kind::Lost) say(d->first, d->second, false);
      if (event->kind != TransportEvent::Kind::Message) continue;
      const ReadResult read = ReadMessage(event->bytes);
      if (!read.message) continue;
      if (const auto* ping = std::get_if<Ping>(&*read.message))
        link.Send(event->peer, Encode(Pong{ping->stamp}), Transport::Delivery::Unreliable);
      else if (const auto* pong = std::get_if<Pong>(&*read.message); pong && !d->second.said)
        d->second.roundTrips.push_back(static_cast<std::uint32_t>(Since(began) + 1) - pong->stamp);
      continue;
    }
    if (event->kind == TransportEvent::Kind::Lost) return {Verdict::Failed("the host closed the link"), NetEndStatus};
    if (event->kind != TransportEvent::Kind::Message) continue;
    ReadResult read = ReadMessage(event->bytes);
    if (!read.message) continue;
    if (const auto* peers = std::get_if<Peers>(&*read.message)) {
      // Told once: the lower seat calls, the higher waits for its call.
      if (!directs.empty()) continue;
      for (const Peers::Other& o : peers->others) {
        Direct& d = directs[o.seat];
        d.since = now;
        if (!link.OpenDirect(o.seat, o.address, peers->token, peers->seat < o.seat)) say(o.seat, d, false);
      }
    } else if (const auto* ping = std::get_if<Ping>(&*read.message)) {
      link.Send(0, Encode(Pong{ping->stamp}), Transport::Delivery::Unreliable);
    } else if (const auto* refused = std::get_if<Refused>(&*read.message)) {
      return {Verdict::Failed("the host refused: " + refused->reason), NetEndStatus};
    } else if (auto* start = std::get_if<Start>(&*read.message)) {
      if (start->version != version)
        return {Verdict::Failed("another version: the host has " + start->version + ", this guest " + std::string(version)), NetEndStatus};
      StartFiles header = setup.header.read(start->header);
      if (!header.verdict.Ok()) return {std::move(header.verdict), NetEndStatus};
      // The host's files, in memory, as a watched replay's: nothing of them is written here.
      MemoryGameFiles files;
      for (EmbeddedFile& f : header.files) (f.place == FilePlace::Game ? files.game : files.levels)[f.name] = std::move(f.bytes);
      KeepGameFilesInMemory(std::move(files));
      link.Send(0, Encode(Begun{start->seat}), Transport::Delivery::Reliable);
      Say("the game starts as " + SeatName(start->seat) + "; input delay " + std::to_string(start->delay) + " ms");
      // Only the links the host counted on are kept.
      for (auto& [seat, d] : directs)
        if ((start->direct >> seat & 1u) == 0) link.Disconnect(seat);
      Play(std::move(joined.transport), start->seat, start->seats, std::array<int, MaxSeats>{}, start->direct, start->delay,
           header.seed, std::move(script), setup);
      return {};
    }
  }
}

}  // namespace

void SetKeyTranslation(KeyTranslation translate) { translation = translate; }

NetStart StartNetGame(NetSetup setup, std::string_view version) {
  KeyScript script = std::move(setup.script);
  return setup.host ? Host(setup, version, std::move(script)) : Join(setup, version, std::move(script));
}

void StopNetGame() {
  if (session) session->LeaveGame();
}

int NetSeat() { return session ? session->Seat() : -1; }
int NetSeats() { return session ? session->Seats() : 0; }

}  // namespace net
