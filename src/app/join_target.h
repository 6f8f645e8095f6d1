// The host a guest joins, as the command line's --join and the page's
// ?join= give it: "HOST[:PORT]" (a name or an IPv4 address), "[IPV6][:PORT]"
// as in a URL, or an IPv6 address alone (two colons or more, so it cannot
// be a host and a port).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/verdict.h"

struct JoinTarget {
  std::string host;  // an IPv6 address without its brackets
  std::uint16_t port = 0;
  bool ipv6 = false;
};

// The target, the port the host listens on by default when none is given;
// failed with what the text needs ("a host", "a port of 1 to 65535 after the
// colon, not ..."), quoting the text escaped.
struct JoinTargetRead {
  JoinTarget target;
  Verdict verdict;
};
JoinTargetRead ReadJoinTarget(std::string_view where);

// "HOST:PORT", an IPv6 address in brackets.
std::string HostAndPort(const JoinTarget& target);
