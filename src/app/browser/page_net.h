// The page as a guest of a net game: its link to the host is the browser's
// WebSocket; the game runs on the page's own backend, with the net session
// as its clock's key gate, as in the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/join_target.h"
#include "platform/net/net_game.h"

// The WebSocket's URL for the host.
std::string JoinUrl(const JoinTarget& target);

// What the page's panels say the player can do once a net game has ended
// or could not begin: the page's own game is a key away.
inline constexpr std::string_view OwnGameHint = "Enter starts this page's own game";

// Joins the host at "HOST[:PORT]" (the port of the host's --host), showing
// the lobby while it connects and waits, and plugs the net game into the
// page's machine once the host starts; a reason when it cannot, which the
// lobby's panel also shows.
net::NetStart JoinFromPage(std::string_view where, std::string_view version, net::HeaderFormat header);
