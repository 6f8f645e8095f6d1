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
void Play(std::unique_ptr<Transport> transport, int seat, int seats, std::array<int, MaxSeats> peers,
          std::uint32_t delay, std::uint64_t seed, KeyScript script, const NetSetup& setup) {
  session = std::make_unique<NetSession>(std::move(transport), seat, seats, peers, delay, translation);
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
        joiner->roundTrips.push_back(static_cast<std::uint32_t>(now) - pong->stamp);
      }
    }
  }
  // The ones in, in join order, are the seats.
  std::erase_if(guests, [](const Joiner& j) { return !(j.hello && j.roundTrips.size() >= RoundTripSamples); });
  const int seats = static_cast<int>(guests.size()) + 1;
  // The input delay: the slowest way a key travels (guest to guest goes
  // through the host), each leg at the highest round trip measured, and a
  // margin: a horizon may be held back a QuietGap at the slowest speeds,
  // and the few round trips of the lobby see little of the jitter.
  std::uint32_t oneWay = 0, sum = 0;
  for (const Joiner& j : guests) {
    const std::uint32_t highest = *std::max_element(j.roundTrips.begin(), j.roundTrips.end());
    // Over WebSocket a lost segment holds up all that follows it until it
    // is sent again, about a round trip later.
    const std::uint32_t way = highest / 2 + (OverWebSocket(j.peer) ? highest : 0);
    oneWay = std::max(oneWay, way);
    sum += way;
  }
  const std::uint32_t delay = std::clamp<std::uint32_t>(std::max(oneWay, sum) + 2 * QuietGap, 20, 1000);
  const std::uint64_t seed = setup.headless ? script.seed : std::random_device{}();
  const std::string header = setup.header.write(seed, HostFiles());
  std::array<int, MaxSeats> peers{};
  for (std::size_t i = 0; i < guests.size(); ++i) {
    peers[i + 1] = guests[i].peer;
    link.Send(guests[i].peer,
              Encode(Start{std::string(version), static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(seats), delay, header}),
              Transport::Delivery::Reliable);
  }
  // The header takes a while to reach a guest over a slow line: the host's
  // game begins once every guest's has, or the guest is gone, so that the
  // host does not wait at its first steps for keys still far off.
  std::vector<bool> begun(guests.size(), false);
  const auto sent = Clock::now();
  while (std::find(begun.begin(), begun.end(), false) != begun.end() && Since(sent) < BeginLimit) {
    if (setup.lobby) {
      LobbyView view{true, setup.port, {}, false, own, {}, setup.players};
      for (const Joiner& j : guests) view.guests.push_back(j.roundTrips.back());
      (void)setup.lobby(view);
    }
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
  Say("the game starts; input delay " + std::to_string(delay) + " ms");
  Play(std::move(listen.transport), 0, seats, peers, delay, seed, std::move(script), setup);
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
  for (;;) {
    if (Since(began) > LobbyLimit) return {Verdict::Failed("the host did not start the game in ten minutes"), NetEndStatus};
    if (setup.lobby &&
        setup.lobby(LobbyView{false, setup.port, setup.joinHost, false, {}, {}, 0}) == LobbyAnswer::Leave)
      return {Verdict::Failed("the lobby was left"), 0};
    const auto event = link.Receive(50);
    if (!event) continue;
    if (event->kind == TransportEvent::Kind::Lost) return {Verdict::Failed("the host closed the link"), NetEndStatus};
    if (event->kind != TransportEvent::Kind::Message) continue;
    ReadResult read = ReadMessage(event->bytes);
    if (!read.message) continue;
    if (const auto* ping = std::get_if<Ping>(&*read.message)) {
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
      Play(std::move(joined.transport), start->seat, start->seats, std::array<int, MaxSeats>{}, start->delay,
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
