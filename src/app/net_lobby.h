// The lobby of a net game in the window, before the intro: on the host the
// addresses to give out and who has joined, on a guest the host it waits for.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/net_game.h"

// Draws the lobby when it changed and takes the keys typed: Enter starts
// (on a host without --players), Esc or closing the window leaves.
net::LobbyAnswer ShowNetLobby(const net::LobbyView& view);

// A net game that ended under the game (the host left, the link was lost,
// the machines disagreed): the reason in a box over the last picture, with
// a hint of what the player can do.
void DrawNetGameEnd(const std::string& message, std::string_view hint);
// A net game that ended under the window's game (the host left, the link
// was lost, the machines disagreed): the reason in a box over the last
// picture until a key, closing the window or half a minute.
void ShowNetGameEnd(const std::string& message);

// A net game that could not begin (the host refused, never answered or
// closed the link, or the port was taken): the reason on the lobby's panel,
// with a hint of what the player can do.
void DrawNetStartFailed(const std::string& message, std::string_view hint);
// The same in the window, until a key, closing the window or half a minute.
void ShowNetStartFailed(const std::string& message);

// The lobby's picture gone: the screen as fresh as at the program's start,
// so every machine's game begins on the same one.
void EndNetLobby();
