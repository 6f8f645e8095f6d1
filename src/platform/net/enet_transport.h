// The net game's link between desktop games: ENet over UDP, one channel
// reliable and ordered (the start header, leaving, the hashes), one
// unreliable (keys, acknowledgements, pings; the lockstep sends them again).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/verdict.h"
#include "platform/net/transport.h"

namespace net {

// The port a host listens on unless told otherwise.
inline constexpr std::uint16_t DefaultPort = 47123;

class EnetTransport;

struct EnetStart {
  std::unique_ptr<Transport> transport;
  Verdict verdict;  // one line when it could not start
  static EnetStart Failed(std::string why) { return {nullptr, Verdict::Failed(std::move(why))}; }
};

// Looked at between the looks of a guest connecting, about every 50 ms:
// false gives the connection up (the player left the lobby).
using StillWaiting = std::function<bool()>;

// A host listening on the port, for at most two guests.
EnetStart ListenEnet(std::uint16_t port);
// A guest connected to the host, waiting up to timeoutMs for the answer.
EnetStart ConnectEnet(const std::string& host, std::uint16_t port, unsigned timeoutMs, const StillWaiting& waiting = {});

}  // namespace net
