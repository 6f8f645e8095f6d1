// Net games of the built program on the loopback: a host and two guests,
// headless, each with its own script as its keyboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "net/net_run.h"
#include "platform/net/enet_transport.h"
#include "platform/net/net_messages.h"
#include "platform/net/net_session.h"

namespace {

namespace fs = std::filesystem;
using netrun::Machine;

// The host starts a three-player game, lets it run, and quits from the main
// menu; the guests steer now and then.
const std::string HostScript =
    "key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n"
    "wait 6000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n";
const std::string GuestScript = "wait 8000\nkey 8\nwait 1000\nkey 4\nwait 60000\n";

struct NetGameTest : ::testing::Test {
  NetGameTest() : root(fs::temp_directory_path() / ("kiemura-net-" + std::to_string(::getpid()) + "-" + Name())) {
    fs::remove_all(root);
  }
  ~NetGameTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // A host and two guests on the loopback, played to their ends.
  void PlayThree(Machine& host, Machine& one, Machine& two, int hostSeconds = 60) {
    host.Start({"--host", port, "--players", "3"});
    one.Start({"--join", "127.0.0.1:" + port}, "sleep 0.3 &&");
    two.Start({"--join", "127.0.0.1:" + port}, "sleep 0.6 &&");
    EXPECT_EQ(host.Wait(hostSeconds), 0) << host.Err();
    EXPECT_EQ(one.Wait(20), 0) << one.Err();
    EXPECT_EQ(two.Wait(20), 0) << two.Err();
  }
  // One game on all three: the same exit screen, and each recording watched
  // alone shows the same pictures.
  static void ExpectOneGame(const Machine& host, const Machine& one, const Machine& two) {
    EXPECT_EQ(one.Out(), host.Out());
    EXPECT_EQ(two.Out(), host.Out());
    const auto screens = host.Screens(500);
    EXPECT_GE(screens.size(), 25u);
    EXPECT_EQ(one.Screens(500), screens);
    EXPECT_EQ(two.Screens(500), screens);
  }

  fs::path root;
  const std::string port = std::to_string(netrun::FreePort());
};

// Every machine plays the same game: the same pictures in each recording,
// the same exit screen, and the guests' directories untouched.
TEST_F(NetGameTest, ThreeHeadlessGamesOnTheLoopbackShowTheSamePictures) {
  Machine host(root / "host", HostScript), one(root / "one", GuestScript), two(root / "two", GuestScript);
  PlayThree(host, one, two);
  EXPECT_NE(host.Out().find("KIEMURAKILPA"), std::string::npos);
  ExpectOneGame(host, one, two);
  // A guest's own files are never written: the host's were held in memory.
  EXPECT_TRUE(fs::is_empty(one.Dir() / "game"));
  EXPECT_TRUE(fs::is_empty(two.Dir() / "game"));
  EXPECT_TRUE(fs::exists(host.Dir() / "game" / "setup.cfg"));
  // Each guest steered with its own player-1 keys, as its own player's.
  const std::string replay = netrun::Slurp(host.Dir() / "run.rec");
  EXPECT_NE(replay.find("key r\n"), std::string::npos) << "player 2's up";
  EXPECT_NE(replay.find("key o\n"), std::string::npos) << "player 3's up";
}

// A guest killed in the middle of the game is dropped after ten seconds of
// silence; the host and the other guest play on to the end.
TEST_F(NetGameTest, AGuestKilledMidGameLeavesTheOthersPlaying) {
  const std::string longer =
      "key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n"
      "wait 20000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n";
  Machine host(root / "host", longer), one(root / "one", GuestScript), two(root / "two", GuestScript);
  host.Start({"--host", port, "--players", "3"});
  one.Start({"--join", "127.0.0.1:" + port}, "sleep 0.3 &&");
  two.Start({"--join", "127.0.0.1:" + port}, "sleep 0.6 &&");
  ::sleep(9);
  two.Kill();
  EXPECT_EQ(host.Wait(60), 0) << host.Err();
  EXPECT_EQ(one.Wait(20), 0) << one.Err();
  EXPECT_NE(host.Err().find("dropped"), std::string::npos) << host.Err();
  EXPECT_EQ(one.Screens(1000), host.Screens(1000));
}

// A guest's Pause holds every machine at the same step, named on each, for
// longer than the silence that drops a seat: the link talks on and no one is
// dropped. The same guest's second Pause ends it, and the three recordings
// are one replay: the same pictures at the same times, the pause not in it.
TEST_F(NetGameTest, AGuestsPauseHoldsEveryMachineAndTheRecordingsStayOneReplay) {
  const std::string hostScript =
      "key Space\nwait 6100\nkey Down\nkey Enter\nkey Enter\nkey Up\nwait 300\nkey Enter\n"
      "wait 17000\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 1500\nkey Esc\nwait 5000\n";
  const std::string pauser = "wait 8000\nkey 8\nwait 500\nkey Pause\nwait 10500\nkey Pause\nwait 500\nkey 4\nwait 60000\n";
  Machine host(root / "host", hostScript), one(root / "one", pauser), two(root / "two", GuestScript);
  PlayThree(host, one, two, 90);
  // The same step everywhere, the pauser named, the same step to go on from
  // after more than ten seconds held, and no seat dropped in the pause (one
  // leaving at the game's end is told so too).
  const auto line = [](const std::string& err, const std::string& start) {
    const auto at = err.find(start);
    return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
  };
  const std::string paused = line(host.Err(), "paused by guest 1 at "), goesOn = line(host.Err(), "the game goes on from ");
  ASSERT_FALSE(paused.empty()) << host.Err();
  ASSERT_FALSE(goesOn.empty()) << host.Err();
  for (const Machine* m : {&host, &one, &two}) {
    EXPECT_EQ(line(m->Err(), "paused by "), paused) << m->Err();
    EXPECT_EQ(line(m->Err(), "the game goes on from "), goesOn) << m->Err();
    const std::string ended = line(m->Err(), "the pause ended after ");
    ASSERT_FALSE(ended.empty()) << m->Err();
    EXPECT_GE(std::stod(ended.substr(std::string("the pause ended after ").size())), 10.0) << ended;
    EXPECT_EQ(m->Err().rfind("dropped", m->Err().find(ended)), std::string::npos) << m->Err();
  }
  ExpectOneGame(host, one, two);
  EXPECT_EQ(netrun::Slurp(one.Dir() / "run.rec"), netrun::Slurp(host.Dir() / "run.rec"));
}

// A guest joins an IPv6 host as the page does: in brackets with the port,
// or without one at the host's default port, in brackets or alone. ENet
// here reaches IPv4 hosts only, so these go over WebSocket.
TEST_F(NetGameTest, AGuestJoinsAtAnIpv6Address) {
  Machine host(root / "host", HostScript), one(root / "one", GuestScript);
  host.Start({"--host", port, "--players", "2"});
  one.Start({"--join", "'[::1]:" + port + "'"}, "sleep 0.3 &&");
  EXPECT_EQ(host.Wait(60), 0) << host.Err();
  EXPECT_EQ(one.Wait(20), 0) << one.Err();
  EXPECT_EQ(one.Screens(1000), host.Screens(1000));

  // Nothing hosts on the default port here (it is refused at once), so each
  // form names where it looked.
  const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 at{};
  at.sin6_family = AF_INET6;
  at.sin6_addr = in6addr_loopback;
  at.sin6_port = htons(net::DefaultPort);
  const bool taken = ::connect(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(probe);
  if (taken) GTEST_SKIP() << "a program listens on the default port here";
  for (const std::string form : {"'[::1]'", "::1"}) {
    Machine guest(root / ("alone" + std::to_string(form.size())), GuestScript);
    guest.Start({"--join", form});
    EXPECT_EQ(guest.Wait(20), net::NetEndStatus) << form;
    EXPECT_NE(guest.Err().find("no answer from [::1]:" + std::to_string(net::DefaultPort) + " over WebSocket"), std::string::npos)
        << form << ": " << guest.Err();
  }
}

// A guest of another version is told so at once, with both versions named;
// a damaged message from it is only refused.
TEST_F(NetGameTest, AGuestOfAnotherVersionIsRefusedNamingBoth) {
  Machine host(root / "host", "wait 30000\n");
  host.Start({"--host", port, "--players", "2"});
  net::EnetStart link;
  for (int tries = 0; tries < 40 && !link.transport; ++tries) link = net::ConnectEnet("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port)), 250);
  ASSERT_TRUE(link.transport) << link.verdict.Why();
  link.transport->Send(0, std::vector<std::uint8_t>{0x55, 1, 2}, net::Transport::Delivery::Reliable);
  link.transport->Send(0, net::Encode(net::Hello{"0.0.1-other"}), net::Transport::Delivery::Reliable);
  std::string refusal;
  for (int i = 0; i < 100 && refusal.empty(); ++i) {
    const auto event = link.transport->Receive(50);
    if (!event || event->kind != net::TransportEvent::Kind::Message) continue;
    const auto read = net::ReadMessage(event->bytes);
    if (read.message)
      if (const auto* refused = std::get_if<net::Refused>(&*read.message)) refusal = refused->reason;
  }
  EXPECT_NE(refusal.find("0.0.1-other"), std::string::npos) << refusal << host.Err();
  EXPECT_NE(refusal.find("0.1.0"), std::string::npos) << refusal;
}

}  // namespace
