#include "app/net_lobby.h"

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

void Centred(int y, std::string_view text) { OutTextXY(400 - TextWidth(text) / 2, y, text); }

// The lobby in the menus' look: their palette, title and a bevelled panel.
void Draw(const net::LobbyView& view) {
  const GameState kept = Game;
  DefaultColours();  // programs the palette the menus use
  Game = kept;
  SetBkColor(0);
  ClearDevice();
  DrawMenuTitle("Kiemurakilpa", 153, 8);
  DrawBevelBox(PanelLeft, PanelTop, PanelRight, PanelBottom);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(TextColour);
  const std::string port = std::to_string(view.port);
  int y = PanelTop + 30;
  const auto line = [&](std::string_view text) {
    Centred(y, text);
    y += LineHeight;
  };
  if (!view.host) {
    line("NET GAME");
    y += LineHeight;
    line("Joined the game of " + view.joined + ":" + port);
    y += LineHeight;
    line("Waiting for the host to start it");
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

void ShowNetGameEnd(const std::string& message) {
  // The game's palette is in effect: its bevel ramp and blue.
  DrawBevelBox(PanelLeft, 250, PanelRight, 350);
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(TextColour);
  Centred(280, "The net game has ended:");
  Centred(296, message);
  Centred(320, "Press a key");
  constexpr int Looks = 300;  // of 100 ms
  for (int look = 0; look < Looks; ++look) {
    const std::optional<std::string> typed = WaitOutsideGame(100);
    if (!typed || !typed->empty()) return;
  }
}

void EndNetLobby() {
  drawn.reset();
  ResetGraphics();
}
