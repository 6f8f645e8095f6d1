#include "platform/net/net_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/game_files.h"
#include "platform/replay/start_header.h"

namespace {

using namespace net;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// Every kind comes back as it went.
TEST(NetMessages, EveryKindReadsBackAsWritten) {
  const std::vector<Message> messages{
      Hello{"0.1.0"},
      Refused{"another version: the host has 0.1.0, the guest 0.2.0"},
      Start{"0.1.0", 2, 3, 45, 0b010, "seed 5\nend\n"},
      KeyMessage{{KeyStream{1, 7, 1200, {{1000, std::string("\0H", 2)}, {1000, "a"}, {1199, "\x1b"}}},
                  KeyStream{0, 300, Never, {}},
                  KeyStream{2, 0, 900, {{800, {}, PauseMark::Pause}, {850, "x"}, {899, {}, PauseMark::Resume, 790}}}},
                 {Ack{2, 9}, Ack{0, 1u << 31}}},
      KeyMessage{},
      Hash{0, 3000, 0x0123456789abcdefULL},
      Leave{1, 12, 4000, Leave::Why::Dropped},
      Ping{77},
      Pong{78},
      Begun{2},
      Peers{1, 0xdeadbeef, {{2, {0x0a4d0003, 47123}}}},
      Peers{2, 7, {}},
      Path{2, true, 93},
      Path{1, false, 0},
  };
  for (const Message& m : messages) {
    const ReadResult read = ReadMessage(Encode(m));
    ASSERT_TRUE(read.message) << read.verdict.Why();
    EXPECT_EQ(Encode(*read.message), Encode(m));
    EXPECT_EQ(read.message->index(), m.index());
  }
  const auto keys = std::get<KeyMessage>(*ReadMessage(Encode(messages[3])).message).streams.at(0);
  EXPECT_EQ(keys.records, (std::vector<KeyRecord>{{1000, std::string("\0H", 2)}, {1000, "a"}, {1199, "\x1b"}}));
  EXPECT_EQ(keys.horizon, 1200u);
  // A pause mark in a seat's stream, and the pause a resume names.
  const auto marks = std::get<KeyMessage>(*ReadMessage(Encode(messages[3])).message).streams.at(2);
  EXPECT_EQ(marks.records, std::get<KeyMessage>(messages[3]).streams.at(2).records);
}

std::vector<std::uint8_t> KeysWith(std::vector<KeyRecord> records, std::uint32_t horizon, int seat = 1) {
  return Encode(KeyMessage{{KeyStream{static_cast<std::uint8_t>(seat), 0, horizon, std::move(records)}}, {}});
}

// What a stranger may send is refused whole, with a line saying why.
TEST(NetMessages, DamagedOrOutOfBoundsMessagesAreRefused) {
  std::vector<std::uint8_t> trailing = Encode(Ping{1});
  trailing.push_back(0);
  std::vector<std::uint8_t> cut = Encode(Hash{0, 1, 2});
  cut.pop_back();
  std::vector<KeyRecord> many(MaxRecords + 1, KeyRecord{5, "a"});
  std::vector<std::uint8_t> hugeHeader = Bytes({3, 1, 'v', 1, 2, 0, 0, 0, 0, 0});
  const std::uint32_t size = MaxHeaderBytes + 1;
  for (int i = 0; i < 4; ++i) hugeHeader.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown kind", Bytes({0})},
      {"unknown kind past the last", Bytes({12, 0})},
      {"bytes after the end", trailing},
      {"cut short", cut},
      {"a record too long", KeysWith({{5, std::string(MaxRecordBytes + 1, 'a')}}, 10)},
      {"an empty record", KeysWith({{5, ""}}, 10)},
      // One stream of seat 1, horizon 10, from record 0, one record at time 5
      // with a mark for its length.
      {"an unknown pause mark", Bytes({4, 1, 1, 10, 0, 1, 5, 0x85, 0})},
      {"a pause mark numbered 0", Bytes({4, 1, 1, 10, 0, 1, 5, 0x80, 0})},
      {"a resume cut short", Bytes({4, 1, 1, 10, 0, 1, 5, 0x84, 0x81})},
      {"a resume's pause in more bytes than it needs", Bytes({4, 1, 1, 10, 0, 1, 5, 0x84, 0x80, 0x00, 0})},
      {"too many records", KeysWith(many, 10)},
      {"records out of order", KeysWith({{6, "a"}, {5, "b"}}, 10)},
      {"a record at its own horizon", KeysWith({{10, "a"}}, 10)},
      {"a seat out of range", KeysWith({}, 10, MaxSeats)},
      {"a start for the host's seat", Encode(Start{"v", 0, 2, 0, 0, ""})},
      {"a start for a seat past the game's", Encode(Start{"v", 2, 2, 0, 0, ""})},
      {"a start linking straight to the host", Encode(Start{"v", 1, 3, 0, 0b001, ""})},
      {"a start linking a guest to itself", Encode(Start{"v", 1, 3, 0, 0b010, ""})},
      {"a start linking to a seat past the game's", Encode(Start{"v", 1, 2, 0, 0b100, ""})},
      {"peers for the host's seat", Encode(Peers{0, 1, {}})},
      {"peers naming the guest itself", Encode(Peers{1, 1, {{1, {1, 1}}}})},
      {"peers naming the host", Encode(Peers{1, 1, {{0, {1, 1}}}})},
      {"peers without an address", Encode(Peers{1, 1, {{2, {0, 47123}}}})},
      {"peers without a port", Encode(Peers{1, 1, {{2, {1, 0}}}})},
      {"more peers than guests", Bytes({10, 1, 0, 0, 0, 0, 2, 2, 1, 0, 0, 0, 1, 0, 2, 1, 0, 0, 0, 1, 0})},
      {"a path for the host's keys", Encode(Path{0, true, 5})},
      {"a path neither direct nor through the host", Bytes({11, 1, 2, 0})},
      {"a round trip over ten seconds", Encode(Path{1, true, 10001})},
      {"a header over its cap", hugeHeader},
      {"an unprintable version", Encode(Hello{"a\nb"})},
      {"an unknown reason for leaving", Bytes({6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9})},
      // One stream of seat 1, horizon 5, from record 0, no records; no acks.
      {"a number in more bytes than it needs", Bytes({4, 1, 1, 0x85, 0x00, 0, 0, 0})},
      {"a number past 32 bits", Bytes({4, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0, 0, 0})},
      {"a seat's stream twice", Bytes({4, 2, 1, 5, 0, 0, 1, 6, 0, 0, 0})},
      {"a seat acknowledged twice", Bytes({4, 0, 2, 1, 3, 1, 4})},
      {"more streams than seats", Bytes({4, 4, 0, 5, 0, 0, 1, 5, 0, 0, 2, 5, 0, 0, 0, 5, 0, 0, 0})},
      {"a record before time 0", Bytes({4, 1, 1, 5, 0, 1, 6, 1, 'a', 0})},
      {"a begun for the host's seat", Encode(Begun{0})},
  };
  for (const auto& c : cases) {
    const ReadResult read = ReadMessage(c.bytes);
    EXPECT_FALSE(read.message) << c.what;
    EXPECT_FALSE(read.verdict.Ok()) << c.what;
    EXPECT_EQ(read.verdict.Why().find('\n'), std::string::npos) << c.what;
  }
}

// The start header carries the host's files as a replay's header does, and
// is held to the replay's limits.
TEST(NetMessages, StartHeaderCarriesTheFilesWithinTheReplaysLimits) {
  const std::vector<EmbeddedFile> files{{FilePlace::Game, "setup.cfg", std::string("1\r\n2\r\n")},
                                        {FilePlace::Levels, "taso1a.dat", std::string("\x00\xff\r\n", 4)},
                                        {FilePlace::Game, "pisteet.dat", std::nullopt}};
  const StartHeader read = ReadStartHeader(StartHeaderText(99, files));
  ASSERT_EQ(read.verdict.Why(), "");
  EXPECT_EQ(read.seed, 99u);
  ASSERT_EQ(read.files.size(), 3u);
  EXPECT_EQ(read.files[0].bytes, files[0].bytes);
  EXPECT_EQ(read.files[1].bytes, files[1].bytes);

  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"keys in it", "seed 1\nkey a\nend\n"},
      {"a wait in it", "seed 1\nwait 10\nend\n"},
      {"a path for a name", "seed 1\nlisted game ../setup.cfg\nend\n"},
      {"no end", "seed 1\n"},
      {"a file past the game's read cap", StartHeaderText(1, {{FilePlace::Game, "big", std::string(GameFileCap + 1, 'x')}})},
  };
  for (const auto& c : refused) EXPECT_FALSE(ReadStartHeader(c.text).verdict.Ok()) << c.what;
}

}  // namespace
