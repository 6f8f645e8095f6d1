#include "app/join_target.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <utility>

#include "platform/machine/escaped_bytes.h"
#include "platform/net/enet_transport.h"

namespace {

std::string Quoted(std::string_view text) { return "\"" + EscapedBytes(std::string(text)) + "\""; }

JoinTargetRead Needs(std::string what) { return {{}, Verdict::Failed(std::move(what))}; }

bool Ipv6Address(std::string_view text) {
  in6_addr address{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

}  // namespace

JoinTargetRead ReadJoinTarget(std::string_view where) {
  std::string_view host = where, port;
  bool hasPort = false;
  bool ipv6 = false;
  if (where.starts_with('[')) {
    const std::size_t close = where.find(']');
    if (close == std::string_view::npos) return Needs("a ] after the IPv6 address, not " + Quoted(where));
    host = where.substr(1, close - 1);
    if (!Ipv6Address(host)) return Needs("an IPv6 address in the brackets, not " + Quoted(host));
    ipv6 = true;
    const std::string_view rest = where.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return Needs("only :PORT after the ], not " + Quoted(rest));
      port = rest.substr(1);
      hasPort = true;
    }
  } else if (where.find(':') != where.rfind(':')) {
    // Two colons or more: an IPv6 address, whose port would need the brackets.
    if (!Ipv6Address(where)) return Needs("an IPv6 address (a port after one goes as [ADDRESS]:PORT), not " + Quoted(where));
    ipv6 = true;
  } else {
    if (const std::size_t colon = where.find(':'); colon != std::string_view::npos) {
      host = where.substr(0, colon);
      port = where.substr(colon + 1);
      hasPort = true;
    }
    // A name or an IPv4 address, nothing that could change what a URL says.
    if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string_view::npos)
      return Needs("a host name or address, not " + Quoted(host));
  }
  if (host.empty()) return Needs("a host");
  unsigned number = net::DefaultPort;
  if (hasPort) {
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec != std::errc{} || end != port.data() + port.size() || number == 0 || number > 65535)
      return Needs("a port of 1 to 65535 after the colon, not " + Quoted(port));
  }
  return {{std::string(host), static_cast<std::uint16_t>(number), ipv6}, {}};
}

std::string HostAndPort(const JoinTarget& target) {
  return (target.ipv6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
}
