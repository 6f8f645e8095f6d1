// The messages of a net game as plain data, and their bytes on the wire.
// Every machine runs the whole game; what travels is the start header (the
// seed and the host's files, as a replay's header carries them), the key
// bytes each seat types tagged with the game-clock time of their admission
// with the acknowledgements of the other side's in the same message, a hash
// of the machine's state every second, and leaving.
//
// Everything read is untrusted: a message is taken only whole, of a known
// kind, within its caps, and with nothing after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine/key_script.h"
#include "platform/machine/verdict.h"
#include "platform/net/transport.h"

namespace net {

// Seats: 0 the host, 1 and 2 the guests in join order.
inline constexpr int MaxSeats = 3;
// A horizon that never ends: the seat will send no more keys.
inline constexpr std::uint32_t Never = 0xFFFFFFFF;
// The most bytes one key record carries (one key is one or two bytes; a
// record is what came in one moment), and the most a seat may have admitted
// at one time of the clock.
inline constexpr std::size_t MaxRecordBytes = 8;
inline constexpr std::size_t MaxBytesPerAdmission = 16;
// The most records one seat's stream in a keys message carries (the not yet
// acknowledged).
inline constexpr std::size_t MaxRecords = 64;
// The start header's text: the bundled levels and a full game directory fit
// many times over; each embedded file is held to the game's read cap.
inline constexpr std::size_t MaxHeaderBytes = std::size_t{16} << 20;
inline constexpr std::size_t MaxVersionBytes = 32;
inline constexpr std::size_t MaxTextBytes = 200;
// The largest message read at all.
inline constexpr std::size_t MaxMessageBytes = MaxHeaderBytes + 256;

// A guest asks to join.
struct Hello {
  std::string version;
};
// The host refuses a guest, with the reason in a line.
struct Refused {
  std::string reason;
};
// The host starts the game on a guest.
struct Start {
  std::string version;
  std::uint8_t seat = 1;       // the guest's own seat
  std::uint8_t seats = 2;      // how many play: the host and its guests
  std::uint32_t delay = 0;     // the input delay, milliseconds of the game clock
  std::uint8_t direct = 0;     // a bit for each seat whose keys come over a direct link, not through the host
  std::string header;          // seed and files in a replay's lines, ending "end"
};
// Before the start, the host tells an ENet guest its seat and where it sees
// the other ENet guests, for a link of their own between them; the token
// marks their game's calls.
struct Peers {
  struct Other {
    std::uint8_t seat = 0;
    PeerAddress address;
  };
  std::uint8_t seat = 1;
  std::uint32_t token = 0;
  std::vector<Other> others;
};
// A guest tells the host how another guest's keys reach it: over their own
// link (with the highest round trip measured on it, before the start) or
// through the host, which then relays them.
struct Path {
  std::uint8_t seat = 0;
  bool direct = false;
  std::uint32_t roundTrip = 0;  // milliseconds; 0 when not measured
};
// What a seat's pause does, carried in its key stream as a record of its
// own: the Pause key or a lost focus asks for a pause, the focus back takes
// back a lost focus's pause not yet begun, and a resume ends the pause that
// began at `hold`.
enum class PauseMark : std::uint8_t { None = 0, Pause = 1, FocusLost = 2, FocusBack = 3, Resume = 4 };
// Bytes typed on one machine, admitted at `time` on every machine; or, with
// a mark, no bytes but the seat's pause.
struct KeyRecord {
  std::uint32_t time = 0;
  std::string bytes;
  PauseMark mark = PauseMark::None;
  std::uint32_t hold = 0;  // Resume: the game time at which the pause it ends was admitted
  friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};
// A seat's records from number `first` on, and its horizon: every key of
// the seat admitted before `horizon` is in this message or an earlier one.
struct KeyStream {
  std::uint8_t seat = 0;
  std::uint32_t first = 0;
  std::uint32_t horizon = 0;
  std::vector<KeyRecord> records;
};
// The receiver holds the seat's records up to, not including, `next`.
struct Ack {
  std::uint8_t seat = 0;
  std::uint32_t next = 0;
};
// What one machine sends another in one packet while the game runs: the
// streams of the seats it speaks for to that machine and what it holds of
// the other's, each seat at most once. Numbers travel in as few bytes as
// they need, since most of these say only how far a horizon moved.
struct KeyMessage {
  std::vector<KeyStream> streams;
  std::vector<Ack> acks;
};
// The hash of a seat's machine at the first admission at or after `time`.
struct Hash {
  std::uint8_t seat = 0;
  std::uint32_t time = 0;
  std::uint64_t hash = 0;
};
// A seat leaves (or the host drops it) after its first `records` records,
// with every key before `horizon` in them.
struct Leave {
  enum class Why : std::uint8_t { Left = 1, Dropped = 2, Disagreed = 3 };
  std::uint8_t seat = 0;
  std::uint32_t records = 0;
  std::uint32_t horizon = 0;
  Why why = Why::Left;
};
// Round trips, in the lobby and during the game: a ping is answered by a
// pong with the same stamp.
struct Ping {
  std::uint32_t stamp = 0;
};
struct Pong {
  std::uint32_t stamp = 0;
};

// A guest holds the start header and its game has begun: the host's game
// begins then, not while the header is still on its way.
struct Begun {
  std::uint8_t seat = 1;
};

using Message = std::variant<Hello, Refused, Start, KeyMessage, Hash, Leave, Ping, Pong, Begun, Peers, Path>;

std::vector<std::uint8_t> Encode(const Message& message);

struct ReadResult {
  std::optional<Message> message;
  Verdict verdict;  // one printable line when refused
};
ReadResult ReadMessage(std::span<const std::uint8_t> bytes);

// How a start header is written and read: the replay's own header, which
// the program hands to the net game.
struct StartFiles {
  std::uint64_t seed = 0;
  std::vector<EmbeddedFile> files;
  Verdict verdict;  // well when taken
};
struct HeaderFormat {
  std::string (*write)(std::uint64_t seed, const std::vector<EmbeddedFile>& files) = nullptr;
  StartFiles (*read)(std::string_view text) = nullptr;
};

}  // namespace net
