#include "app/net_lobby.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/game_state.h"
#include "menus/menu_screen.h"
#include "menus/settings.h"
#include "platform/machine/graphics.h"
#include "platform/machine/timer.h"
#include "playfield/bevel_box.h"

namespace {

constexpr int PanelLeft = 100, PanelTop = 110, PanelRight = 700, PanelBottom = 530;
constexpr int LineHeight = 16;
constexpr int TextColour = 0;  // the menus' blue on the panel's fill

// The most characters of the 8 x 8 font on a line of the panel.
constexpr std::size_t LineChars = (PanelRight - PanelLeft - 40) / 8;

void Centred(int y, std::string_view text) { OutTextXY(400 - TextWidth(text) / 2, y, text); }

// Centred lines from y on, a long text broken at its spaces; the y after them.
int Wrapped(int y, std::string_view text) {
  while (text.size() > LineChars) {
    std::size_t cut = text.rfind(' ', LineChars);
    if (cut == std::string_view::npos || cut == 0) cut = LineChars;
    Centred(y, text.substr(0, cut));
    y += LineHeight;
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  Centred(y, text);
  return y + LineHeight;
}

// A host and port as they are given: an IPv6 address in brackets.
std::string HostAndPort(const std::string& host, std::uint16_t port) {
  const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return name + ":" + std::to_string(port);
}

// The menus' look: their palette, title and a bevelled panel, the pen set
// for the panel's text.
void DrawPanel() {
  const GameState kept = Game;
  DefaultColours();  // programs the palette the menus use
  Game = kept;
  SetBkColor(0);
  ClearDevice();
  DrawMenuTitle("Kiemurakilpa", 153, 8);
  DrawBevelBox(PanelLeft, PanelTop, PanelRight, PanelBottom);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(TextColour);
}

// The lobby in the menus' look.
void Draw(const net::LobbyView& view) {
  DrawPanel();
  const std::string port = std::to_string(view.port);
  int y = PanelTop + 30;
  const auto line = [&](std::string_view text) {
    Centred(y, text);
    y += LineHeight;
  };
  if (!view.host) {
    line("NET GAME");
    y += LineHeight;
    if (view.connecting) {
      line("Joining the game of " + HostAndPort(view.joined, view.port));
      y += LineHeight;
      line("Waiting for the host to answer");
    } else {
      line("Joined the game of " + HostAndPort(view.joined, view.port));
      y += LineHeight;
      line("Waiting for the host to start it");
    }
    y = PanelBottom - 40;
    line("Esc leaves");
    return;
  }
  line("NET GAME ON UDP PORT " + port);
  y += LineHeight;
  line("The guests join with one of these:");
  for (const std::string& address : view.addresses) line("--join " + address + ":" + port);
  y += LineHeight;
  line("Players in:");
  line("1  the host (this machine)");
  for (std::size_t g = 0; g < view.guests.size(); ++g) {
    const auto& trip = view.guests[g];
    line(std::to_string(g + 2) + "  guest " + std::to_string(g + 1) + ", round trip " +
         (trip ? std::to_string(*trip) + " ms" : std::string("being measured")));
  }
  y = PanelBottom - 56;
  if (view.players > 0) line("The game starts when " + std::to_string(view.players) + " players are in");
  else if (view.guests.empty()) line("Waiting for a guest");
  else line("Enter starts");
  line("Esc leaves");
}

std::optional<net::LobbyView> drawn;

// Until a key, closing the window or half a minute.
void AwaitKey() {
  constexpr int Looks = 300;  // of 100 ms
  for (int look = 0; look < Looks; ++look) {
    const std::optional<std::string> typed = WaitOutsideGame(100);
    if (!typed || !typed->empty()) return;
  }
}

}  // namespace

net::LobbyAnswer ShowNetLobby(const net::LobbyView& view) {
  if (!drawn || *drawn != view) {
    Draw(view);
    drawn = view;
  }
  const std::optional<std::string> typed = WaitOutsideGame(0);
  if (!typed || typed->find('\x1b') != std::string::npos) return net::LobbyAnswer::Leave;
  if (typed->find('\r') != std::string::npos) return net::LobbyAnswer::Start;
  return net::LobbyAnswer::Wait;
}

void DrawNetGameEnd(const std::string& message, std::string_view hint) {
  // The game's palette is in effect: its bevel ramp and blue.
  DrawBevelBox(PanelLeft, 250, PanelRight, 350);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(TextColour);
  Centred(272, "The net game has ended:");
  const int y = Wrapped(288, message);
  Centred(std::max(y + 8, 320), hint);
  WaitOutsideGame(0);  // shown now
}

void ShowNetGameEnd(const std::string& message) {
  DrawNetGameEnd(message, "Press a key");
  AwaitKey();
}

void DrawNetStartFailed(const std::string& message, std::string_view hint) {
  drawn.reset();
  DrawPanel();
  int y = PanelTop + 30;
  Centred(y, "NET GAME");
  y += 2 * LineHeight;
  Centred(y, "The net game could not begin:");
  Wrapped(y + LineHeight, message);
  Centred(PanelBottom - 40, hint);
  WaitOutsideGame(0);  // shown now
}

void ShowNetStartFailed(const std::string& message) {
  DrawNetStartFailed(message, "Press a key");
  AwaitKey();
}

void EndNetLobby() {
  drawn.reset();
  ResetGraphics();
}
