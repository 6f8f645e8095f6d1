// The page as a guest of a net game: its link to the host is the browser's
// WebSocket, its keyboard the page's keys, its screen the canvas.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/net_game.h"

// Joins the host at "HOST[:PORT]" (the port of the host's --host) and builds
// the net game's machine once the host starts; a reason when it cannot.
net::NetStart JoinFromPage(std::string_view where, std::string_view version, net::HeaderFormat header);
