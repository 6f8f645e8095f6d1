// The lockstep of a net game once it has started: every seat's key records
// and horizons, sent and resent until acknowledged, straight between two
// guests linked directly and otherwise relayed by the host; what may be
// admitted at a time of the game clock; dropped seats, the host leaving, the
// state hashes compared.
//
// The clock may move to time t only when t < Horizon(): then every seat's
// keys admitted at or before t are in, and Admit(t) gives them, in seat
// order, the same on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/net_messages.h"
#include "platform/net/transport.h"

namespace net {

// Ten seconds of silence drop a seat (on the host) or lose the host (on a guest).
inline constexpr std::uint64_t SilenceLimit = 10000;
// What a machine sends another, and when. New keys go at once; keys not yet
// acknowledged go again with every message, and on their own after
// ResendPeriod. A horizon that moved goes at once when it passes a time the
// others' clocks will ask for (the next steps of the game's beat, a key's
// time), but not within QuietGap of the last message, and otherwise after
// HorizonPeriod; what the host relays goes on at once. Acknowledgements ride
// with these, alone only after AckWait.
// At the slowest speeds a beat is shorter than QuietGap: then the horizon goes
// once a QuietGap, past the newest step it passed. In a game where no seat's
// keys go through the host (two guests linked directly, or one guest) the
// input delay is a single leg, so a horizon held back counts for more: there
// the gap is DirectQuietGap, and a horizon goes again after
// DirectHorizonPeriod, in time to stand in for one lost. Keys sent and not
// yet acknowledged go again at most once a ResendPeriod, not with every
// message.
inline constexpr std::uint64_t ResendPeriod = 25;
inline constexpr std::uint64_t HorizonPeriod = 40;
inline constexpr std::uint64_t QuietGap = 25;
inline constexpr std::uint64_t DirectQuietGap = 15;
inline constexpr std::uint64_t DirectHorizonPeriod = 25;
inline constexpr std::uint64_t AckWait = 40;
// After the host has left, what it relayed from another guest may still
// come for this long.
inline constexpr std::uint64_t RelayGrace = 1000;
// A quiet link still says it is there this often.
inline constexpr std::uint64_t KeepAlivePeriod = 250;
// A direct link between guests silent this long: the host relays that
// guest's keys again until the link speaks.
inline constexpr std::uint64_t DirectSilence = 1000;

// Why a net game ended before the program did.
struct NetEnd {
  std::string message;  // for the player, one line
};

class Lockstep {
 public:
  // seat: this machine's; peers: on the host, the transport's peer number of
  // each guest seat (1 and 2; seat 0 unused); on a guest ignored (the host is
  // 0). direct: a bit for each guest seat linked directly to the other
  // guests; on a guest, a seat of that link is the transport's peer of the
  // seat's number.
  Lockstep(Transport& transport, int seat, int seats, std::array<int, MaxSeats> peers = {}, std::uint8_t direct = 0);

  int Seat() const { return seat_; }
  int Seats() const { return seats_; }
  bool IsHost() const { return seat_ == 0; }

  // This machine's keys, admitted at `time`; a time before the horizon
  // already given is moved up to it. Past a few bytes at one time the rest
  // is lost, as on a full keyboard buffer.
  void Type(std::uint32_t time, std::string_view bytes);
  // This machine's pause mark at `time` (moved up as Type's keys are); the
  // horizon moves past it, so it goes at once also while the clock stands
  // still in a pause. A resume names the pause it ends.
  void Mark(std::uint32_t time, PauseMark mark, std::uint32_t hold = 0);
  // No key of this machine will be admitted before `horizon`.
  void SetOwnHorizon(std::uint32_t horizon);
  // The clocks step by `step` from `from` on: each horizon that passes one
  // of those times is sent at once, as the others will ask for it. Step 0:
  // no beat is known.
  void SetBeat(std::uint32_t from, std::uint32_t step);
  std::uint32_t OwnHorizon() const { return seatsState_[seat_].horizon; }

  // Every seat's keys before this time are in.
  std::uint32_t Horizon() const;
  // The seat whose keys are waited for at time t; -1 when none is.
  int SeatWaitedFor(std::uint32_t t) const;
  // The earliest time of a key not yet admitted; nothing when none is in.
  std::optional<std::uint32_t> NextKeyTime() const;
  // The bytes admitted at clock time t (t < Horizon()): every record not yet
  // admitted of a time at or before t, seat by seat. The pause marks among
  // them go to `marks`, in the same order, with their seats.
  struct SeatMark {
    int seat = 0;
    KeyRecord record;
  };
  std::string Admit(std::uint32_t t, std::vector<SeatMark>* marks = nullptr);
  // Some seat has ended the pause that began at `hold`: a resume naming it
  // is in, not yet admitted.
  bool Resumed(std::uint32_t hold) const;

  // Takes in what has come and sends what is due; `now` is real
  // milliseconds. `waitMs`: how long to wait for traffic at most.
  void Pump(std::uint64_t now, unsigned waitMs = 0);

  // This machine's state hash at time t: sent, and compared with the others'.
  void NoteHash(std::uint32_t time, std::uint64_t hash);

  // The game has ended for this machine (host gone, link lost, disagreement).
  const std::optional<NetEnd>& Ended() const { return ended_; }
  // Seats dropped or gone, for the title.
  bool Dropped(int seat) const { return seatsState_[static_cast<std::size_t>(seat)].gone; }
  // The last round trip measured to the host (guest) or a guest (host), ms.
  std::optional<std::uint32_t> RoundTrip(int seat) const;

  // The game waits at time t: a guest whose host has left, with every key
  // the host sent admitted, ends there.
  void Waiting(std::uint32_t t);

  // Says goodbye: the peers learn this seat left after its records.
  void LeaveGame();

  // On a guest: the seat's keys come through the host now, not over a
  // direct link.
  bool ViaHost(int seat) const { return seatsState_[static_cast<std::size_t>(seat)].viaHost; }

  // Messages refused (damaged, unknown, out of order, from the wrong seat).
  std::uint64_t Refused() const { return refused_; }
  std::uint64_t BytesSent() const { return bytesSent_; }

 private:
  struct SeatState {
    std::vector<KeyRecord> records;
    std::size_t admitted = 0;       // records given to the game
    std::uint32_t horizon = 0;
    std::optional<std::uint32_t> finalCount;  // the seat left after this many records
    bool gone = false;              // left or dropped: its horizon is Never once its records are in
    bool hostGone = false;          // the host left: no keys come after its horizon
    bool viaHost = true;            // on a guest: the keys come relayed by the host
    bool answered = false;          // on a guest: told the host what it holds of the seat dropped
    net::Leave::Why why = net::Leave::Why::Left;
    // On the host, a seat dropped whose keys a guest took straight from it:
    // that guest may hold some the host never got, so its word on them is
    // waited for before the seat's end is told.
    std::optional<int> settleWith;
    std::uint64_t settleSince = 0;
  };
  struct PeerState {
    int seat = -1;                                // the seat at the other end
    std::array<std::uint32_t, MaxSeats> acked{};  // their receipt of each seat's records
    std::array<std::uint32_t, MaxSeats> sentHorizon{};
    std::array<std::size_t, MaxSeats> sentRecords{};  // records sent them at least once
    std::array<std::uint64_t, MaxSeats> lastKeys{};
    std::array<std::uint64_t, MaxSeats> lastFull{};  // the stream last went from the acknowledged record
    std::array<bool, MaxSeats> ackDue{};          // an ack of a seat's records owed to them
    std::optional<std::uint64_t> ackOwed;         // since when an ack is owed
    std::uint64_t lastSent = 0, lastHeard = 0;
    std::uint64_t lastNeeded = 0;                 // the last message sent for a time asked for
    std::uint64_t lastPing = 0;
    std::optional<std::uint32_t> roundTrip;
    bool live = true;
    bool direct = false;                          // on a guest: another guest's own link
    std::array<bool, MaxSeats> relay{};           // on the host: the seats' keys it relays to this peer
  };

  void Take(int peer, const std::vector<std::uint8_t>& bytes, std::uint64_t now);
  void TakeKeys(int peer, const KeyStream& m);
  void TakeAck(PeerState& p, const Ack& m);
  void TakeLeave(int peer, const net::Leave& m);
  void TakeHash(const Hash& m);
  void TakePath(PeerState& p, const Path& m);
  void Drop(int seat, net::Leave::Why why);
  void Settle(int seat);
  void SetPath(int seat, bool viaHost);
  void Answer(const net::Leave& m);
  void Lose(int peer);
  void SendDue(std::uint64_t now);
  enum class Due { No, Yes, Needed };  // Needed: a time the others ask for
  Due StreamDue(const PeerState& p, int seat, std::uint64_t now) const;
  bool Needed(std::uint32_t from, std::uint32_t to) const;  // a time asked for lies in [from, to)
  void SendKeys(int peer, std::uint64_t now, const std::array<Due, MaxSeats>* due = nullptr);
  KeyStream StreamOf(PeerState& p, int seat, std::uint64_t now);
  void Send(int peer, const Message& m, Transport::Delivery d);
  void End(std::string message);
  PeerState* PeerOf(int peer);
  bool Routes(const PeerState& p, int seat) const;  // seat's records go to this peer
  bool Linked(int seat) const { return (direct_ & (1u << seat)) != 0; }  // a guest with its own links
  void CheckHashes();

  Transport& transport_;
  int seat_ = 0, seats_ = 2;
  std::array<SeatState, MaxSeats> seatsState_{};
  std::map<int, PeerState> peers_;  // by the transport's number
  std::map<std::uint32_t, std::uint64_t> ownHashes_;
  std::map<std::pair<std::uint32_t, int>, std::uint64_t> theirHashes_;
  std::optional<NetEnd> ended_;
  std::uint64_t now_ = 0;
  std::uint64_t hostGoneAt_ = 0;  // when the host's goodbye came
  std::uint32_t beatFrom_ = 0, beatStep_ = 0;
  std::uint8_t direct_ = 0;  // the guests' seats linked to each other, a bit each
  std::uint64_t quietGap_ = QuietGap, horizonPeriod_ = HorizonPeriod;
  std::uint64_t refused_ = 0, bytesSent_ = 0;
  bool left_ = false;
};

}  // namespace net
