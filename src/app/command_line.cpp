#include "app/command_line.h"

#include <charconv>
#include <system_error>

#include "app/join_target.h"
#include "platform/machine/escaped_bytes.h"
#include "platform/net/enet_transport.h"

namespace fs = std::filesystem;

const std::string_view Usage =
    "Usage: kiemurakilpa [--dir DIR | --desktop] [--headless [--script FILE]] [--record FILE]\n"
    "                    [--replay FILE [--headless [--shots-every MS DIR]]] [--help] [--version]\n"
    "                    [--host [PORT] [--players N] | --join HOST[:PORT]]\n"
    "\n"
    "A worm game for one to three players on one keyboard.\n"
    "\n"
    "  --dir DIR       read and write the game's files (settings, saves, high scores,\n"
    "                  own levels) in DIR instead of the current directory\n"
    "  --desktop       as started from the desktop menu: the files are in the\n"
    "                  player's data directory, $XDG_DATA_HOME/kiemurakilpa\n"
    "                  (~/.local/share/kiemurakilpa), made when missing\n"
    "  --headless      run without a window: the screen stays in memory, the clock is\n"
    "                  virtual and the keys come from the script (no --script: an\n"
    "                  empty one, so the run ends at the game's first wait)\n"
    "  --script FILE   the key script of a headless run; implies --headless\n"
    "  --record FILE   record the run as a replay in FILE (saved at each game's\n"
    "                  start, after each attempt and at the end)\n"
    "  --replay FILE   watch a replay in the window (Esc stops, Space pauses, + and -\n"
    "                  double and halve the speed) or, with --headless, run it as\n"
    "                  fast as it goes; it plays in game files of its own, held in\n"
    "                  memory: the game directory is never read or changed\n"
    "  --shots-every MS DIR  with --headless --replay: the screen as a PNG every MS\n"
    "                  milliseconds of game time, DIR/shot-000001.png and on\n"
    "  --host [PORT]   host a net game on the UDP port (47123 when none is given),\n"
    "                  and for the web page on the TCP port of the same number:\n"
    "                  the guests join it with --join; a host behind a home router\n"
    "                  needs those ports opened (forwarded) to it\n"
    "  --players N     with --host: start when N players (2 or 3) are in (in the\n"
    "                  window, without it: when Enter is pressed in the lobby)\n"
    "  --join HOST[:PORT]  join the net game a host runs; the host's settings,\n"
    "                  levels, saves and scores are used, held in memory: this\n"
    "                  machine's files are never changed; ws://HOST[:PORT] joins\n"
    "                  over WebSocket (TCP, the same port number) as the web page does,\n"
    "                  and so does an IPv6 address, [ADDRESS]:PORT or ADDRESS alone\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Keys of the window: Pause pauses (in a net game every machine, as a lost\n"
    "focus does), PrintScreen saves the screen as kiemurakilpa-NNNN.png in the\n"
    "game directory, Alt+Enter or F11 switches full screen.\n"
    "\n"
    "Exit status: 0 when the players quit (closing the window, SIGINT, SIGTERM and\n"
    "SIGHUP quit too), 1 when the window cannot be opened or is lost, 2 for a bad\n"
    "command line, script or replay or without a display, 3 when a headless run's\n"
    "script or replay has ended, 4 when a net game ended because the host left, the\n"
    "link was lost, the machines disagreed or the host refused to let this one in.\n";

namespace {

std::optional<std::uint16_t> PortNumber(const std::string& text) {
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

Verdict ParseCommandLine(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (arg == "--dir" || arg == "--script" || arg == "--record" || arg == "--replay") {
      const auto v = takeValue();
      if (!v || v->empty()) return Verdict::Failed(arg + " needs an argument");
      auto& target = arg == "--dir" ? options.dir : arg == "--script" ? options.script
                   : arg == "--record" ? options.record : options.replay;
      target = fs::path(*v);
      if (arg == "--script") options.headless = true;
      continue;
    }
    if (arg == "--shots-every") {
      const auto ms = takeValue();
      if (!ms || i + 1 >= argc) return Verdict::Failed("--shots-every needs milliseconds and a directory");
      unsigned every = 0;
      const auto [end, ec] = std::from_chars(ms->data(), ms->data() + ms->size(), every);
      if (ec != std::errc{} || end != ms->data() + ms->size() || every == 0)
        return Verdict::Failed("--shots-every needs a number of milliseconds above 0, not \"" + EscapedBytes(*ms) + "\"");
      options.shotsEvery = every;
      options.shotsDir = argv[++i];
      if (options.shotsDir.empty()) return Verdict::Failed("--shots-every needs a directory");
      continue;
    }
    if (arg == "--host") {
      // The port is optional: a next word of digits only.
      std::optional<std::string> port = value;
      if (!port && i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') port = argv[++i];
      options.host = net::DefaultPort;
      if (port) {
        const auto number = PortNumber(*port);
        if (!number) return Verdict::Failed("--host needs a port of 1 to 65535, not \"" + EscapedBytes(*port) + "\"");
        options.host = *number;
      }
      continue;
    }
    if (arg == "--join") {
      const auto v = takeValue();
      if (!v || v->empty()) return Verdict::Failed("--join needs a host");
      std::string_view where = *v;
      // ws://HOST[:PORT] joins over WebSocket, as the page does.
      if (where.starts_with("ws://")) {
        options.joinWebSocket = true;
        where.remove_prefix(5);
      }
      const JoinTargetRead read = ReadJoinTarget(where);
      if (!read.verdict.Ok()) return Verdict::Failed("--join needs " + read.verdict.Why());
      options.join = read.target.host;
      options.joinPort = read.target.port;
      // The ENet link reaches IPv4 hosts only; the host listens over
      // WebSocket on the same port number, for IPv6 too.
      if (read.target.ipv6) options.joinWebSocket = true;
      continue;
    }
    if (arg == "--players") {
      const auto v = takeValue();
      if (!v || (*v != "2" && *v != "3")) return Verdict::Failed("--players needs 2 or 3");
      options.players = (*v)[0] - '0';
      continue;
    }
    if (value) return Verdict::Failed(EscapedBytes(arg) + " takes no argument");
    if (arg == "--headless") options.headless = true;
    else if (arg == "--desktop") options.desktop = true;
    else if (arg == "--help" || arg == "-h") options.help = true;
    else if (arg == "--version") options.version = true;
    else return Verdict::Failed("unknown option " + EscapedBytes(arg));
  }
  if (options.desktop && options.dir) return Verdict::Failed("--dir and --desktop name two game directories");
  if (options.replay && options.script) return Verdict::Failed("--replay and --script name two scripts");
  if (options.replay && options.record) return Verdict::Failed("a replay is not recorded again");
  if (options.shotsEvery && !(options.replay && options.headless)) return Verdict::Failed("--shots-every needs --headless --replay");
  if (options.host && options.join) return Verdict::Failed("--host and --join: a machine either hosts or joins");
  if ((options.host || options.join) && options.replay) return Verdict::Failed("a replay is watched alone, not in a net game");
  if (options.players && !options.host) return Verdict::Failed("--players needs --host");
  if (options.host && options.headless && !options.players) return Verdict::Failed("a headless host needs --players");
  return {};
}

