// The machine of a headless net game: the game's clock paced to real time
// with the net session as its key gate, as the window's and the page's
// are, and its script as the keyboard.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine/key_script.h"

class Backend;

namespace net {

class NetSession;

std::unique_ptr<Backend> HeadlessNetMachine(NetSession& session, std::uint64_t seed, const KeyScript& script);

}  // namespace net
