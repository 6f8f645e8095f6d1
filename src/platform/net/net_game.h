// A net game from the command line: the host's lobby and start header, a
// guest's joining, and the machine that runs the game in lockstep with the
// others: its clock moves only as far as every seat's keys are in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/key_script.h"
#include "platform/machine/pause_state.h"
#include "platform/net/enet_transport.h"
#include "platform/net/net_messages.h"
#include "platform/net/net_session.h"

class Backend;

namespace net {

// What a lobby shows before the game: on the host the addresses to give out
// and the guests in, on a guest the host it joins, while it connects and
// once it is in.
struct LobbyView {
  bool host = false;
  std::uint16_t port = 0;
  std::string joined;                                // a guest's host
  bool connecting = false;                           // a guest's host has not answered yet
  std::vector<std::string> addresses;                // the host's own
  std::vector<std::optional<std::uint32_t>> guests;  // in join order: the round trip, once measured
  int players = 0;                                   // starts by itself at this many; 0: Enter starts
  friend bool operator==(const LobbyView&, const LobbyView&) = default;
};
enum class LobbyAnswer { Wait, Start, Leave };
// Shows the lobby and takes what the player typed, without waiting.
using LobbyShow = LobbyAnswer (*)(const LobbyView& view);

// How long a guest waits for its host to answer, in milliseconds.
inline constexpr unsigned ConnectLimit = 5000;

struct NetSetup {
  bool host = false;
  std::uint16_t port = 0;      // the host's, or the one joined
  std::string joinHost;        // a guest's host
  bool webSocket = false;      // a guest joins over WebSocket, as the page does
  int players = 0;             // the host starts when this many are in (0: asks)
  // A headless run's machine, its script as the keyboard; none: the game
  // runs on the backend already started (the window's, the page's).
  std::unique_ptr<Backend> (*headless)(NetSession& session, std::uint64_t seed, const KeyScript& script) = nullptr;
  KeyScript script;            // a headless run's keyboard
  HeaderFormat header;         // how the start header is written and read
  // A guest's link of the caller's making (the page's WebSocket), looking
  // at `waiting` as it connects; none: the command line's, ENet or WebSocket.
  std::function<EnetStart(const StillWaiting& waiting)> link;
  LobbyShow lobby = nullptr;   // the window's or the page's lobby; none: the lines on standard error only
  // The net game's news (the input delay, a stall, a drop) for a player
  // without a title bar to read them in: the page's panel.
  std::function<void(const std::string&)> news;
};

// What a guest's typed keys become before they travel: its own steering
// keys as its seat's in the host's settings. Set by the program; none: as typed.
void SetKeyTranslation(KeyTranslation translate);

struct NetStart {
  Verdict verdict;  // well when the game runs
  int status = 0;   // the exit status for a failure
};

// Starts the net game's machine: on the host after its lobby, with the
// host's files sent; on a guest once the host has started, in the host's
// files held in memory. version: this program's, compared with the others'.
NetStart StartNetGame(NetSetup setup, std::string_view version);

// The net game's machine says goodbye to the others; nothing without one.
void StopNetGame();

// The seat a machine plays from and the number of seats, while a net game runs
// (seat -1 when none).
int NetSeat();
int NetSeats();

}  // namespace net
