// The net game's link for a browser seat: WebSocket over TCP, on the same
// port number as the host's UDP. Each message is one binary frame; TCP keeps
// them whole and in order, so both deliveries are the same here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/enet_transport.h"

namespace net {

// A host's WebSocket listener for at most two guests; their peer numbers
// start at firstPeer, so that they never meet the numbers of another link.
EnetStart ListenWebSocket(std::uint16_t port, int firstPeer);
// A guest connected over WebSocket, waiting up to timeoutMs for the answer.
EnetStart ConnectWebSocket(const std::string& host, std::uint16_t port, unsigned timeoutMs,
                           const StillWaiting& waiting = {});

// The host's link: ENet on the UDP port and WebSocket on the TCP port of the
// same number, at most two guests over both together. Two guests over ENet
// may link to each other directly; keys from or to a WebSocket guest go
// through the host.
EnetStart ListenHost(std::uint16_t port);
// The host's peer is a guest over WebSocket.
bool OverWebSocket(int peer);

}  // namespace net
