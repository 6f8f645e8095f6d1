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

namespace net {

// A machine's own keyboard and screen while it plays a net game in the web
// page: what was typed is taken at each look, what was drawn is shown at
// each wait, and the net game's news (the input delay, a stall, a drop)
// go where the player sees them.
class NetFront {
 public:
  virtual ~NetFront() = default;
  // What was typed since the last look. The Pause key, the focus and the
  // keys that go down go to `pause` as the window's do; a key that ends a
  // pause, or comes while the game is held, is not kept.
  virtual std::string TakeTyped(PauseState& pause) = 0;
  virtual void Show() = 0;
  // The pause box over the picture, or the picture without it.
  virtual void ShowHold(bool held) = 0;
  virtual void Tell(const std::string& line) = 0;
};

// What a lobby shows before the game: on the host the addresses to give out
// and the guests in, on a guest the host it joined.
struct LobbyView {
  bool host = false;
  std::uint16_t port = 0;
  std::string joined;                                // a guest's host
  std::vector<std::string> addresses;                // the host's own
  std::vector<std::optional<std::uint32_t>> guests;  // in join order: the round trip, once measured
  int players = 0;                                   // starts by itself at this many; 0: Enter starts
  friend bool operator==(const LobbyView&, const LobbyView&) = default;
};
enum class LobbyAnswer { Wait, Start, Leave };
// Shows the lobby and takes what the player typed, without waiting.
using LobbyShow = LobbyAnswer (*)(const LobbyView& view);

struct NetSetup {
  bool host = false;
  std::uint16_t port = 0;      // the host's, or the one joined
  std::string joinHost;        // a guest's host
  bool webSocket = false;      // a guest joins over WebSocket, as the page does
  int players = 0;             // the host starts when this many are in (0: asks)
  bool headless = false;
  KeyScript script;            // a headless run's keyboard
  HeaderFormat header;         // how the start header is written and read
  // A guest's link of the caller's making (the page's WebSocket); none: the
  // command line's, ENet or WebSocket.
  std::function<EnetStart()> link;
  std::shared_ptr<NetFront> front;  // the page's; none: the script or the window is the keyboard
  LobbyShow lobby = nullptr;   // the window's lobby; none: the lines on standard error only
};

// What a guest's typed keys become before they travel: its own steering
// keys as its seat's in the host's settings. Set by the program; none: as typed.
void SetKeyTranslation(KeyTranslation translate);

struct NetStart {
  std::string error;  // "" when the game runs
  int status = 0;     // the exit status for the error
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
