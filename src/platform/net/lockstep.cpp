#include "platform/net/lockstep.h"

#include <algorithm>
#include <utility>

namespace net {

namespace {

std::size_t Index(int seat) { return static_cast<std::size_t>(seat); }

// The bytes a seat's records hold at one time of the clock, from record `from` back.
std::size_t BytesAt(const std::vector<KeyRecord>& records, std::uint32_t time) {
  std::size_t n = 0;
  // A pause mark counts as a byte: a seat cannot flood one time with them either.
  for (auto it = records.rbegin(); it != records.rend() && it->time == time; ++it)
    n += it->mark == PauseMark::None ? it->bytes.size() : 1;
  return n;
}

}  // namespace

Lockstep::Lockstep(Transport& transport, int seat, int seats, std::array<int, MaxSeats> peers, std::uint8_t direct)
    : transport_(transport), seat_(seat), seats_(std::clamp(seats, 1, MaxSeats)) {
  // Only guests of the game link directly, and never to themselves.
  const auto linked = [&](int s) { return s > 0 && s < seats_ && (direct & (1u << s)) != 0; };
  for (int s = 1; s < seats_; ++s)
    if (linked(s)) direct_ = static_cast<std::uint8_t>(direct_ | 1u << s);
  if (seats_ < 3 || direct_ != 0) {
    quietGap_ = DirectQuietGap;
    horizonPeriod_ = DirectHorizonPeriod;
  }
  if (IsHost()) {
    for (int s = 1; s < seats_; ++s) {
      PeerState& p = peers_[peers[Index(s)]];
      p.seat = s;
      // The host relays to a guest every other seat's keys but those it
      // takes over a link of its own.
      for (int t = 0; t < seats_; ++t) p.relay[Index(t)] = t != s && !(t > 0 && linked(s) && linked(t));
    }
  } else {
    peers_[0].seat = 0;
    for (int s = 1; s < seats_; ++s)
      if (s != seat_ && linked(s)) {
        PeerState& p = peers_[s];
        p.seat = s;
        p.direct = true;
        seatsState_[Index(s)].viaHost = false;
      }
  }
  // Seats beyond the game's never send a key.
  for (int s = seats_; s < MaxSeats; ++s) seatsState_[Index(s)].horizon = Never;
}

Lockstep::PeerState* Lockstep::PeerOf(int peer) {
  const auto it = peers_.find(peer);
  return it == peers_.end() || !it->second.live ? nullptr : &it->second;
}

bool Lockstep::Routes(const PeerState& p, int seat) const {
  if (!IsHost()) return seat == seat_;
  return seat < seats_ && p.relay[Index(seat)];
}

void Lockstep::Type(std::uint32_t time, std::string_view bytes) {
  SeatState& own = seatsState_[Index(seat_)];
  if (left_ || bytes.empty()) return;
  time = std::max(time, own.horizon);
  if (!own.records.empty()) time = std::max(time, own.records.back().time);
  const std::size_t room = MaxBytesPerAdmission - std::min(MaxBytesPerAdmission, BytesAt(own.records, time));
  bytes = bytes.substr(0, std::min(room, MaxRecordBytes));
  if (bytes.empty()) return;
  own.records.push_back({time, std::string(bytes)});
}

void Lockstep::Mark(std::uint32_t time, PauseMark mark, std::uint32_t hold) {
  SeatState& own = seatsState_[Index(seat_)];
  if (left_ || mark == PauseMark::None) return;
  time = std::max(time, own.horizon);
  if (!own.records.empty()) time = std::max(time, own.records.back().time);
  if (time >= Never - 1 || BytesAt(own.records, time) >= MaxBytesPerAdmission) return;
  own.records.push_back({time, {}, mark, hold});
  own.horizon = time + 1;
}

void Lockstep::SetOwnHorizon(std::uint32_t horizon) {
  SeatState& own = seatsState_[Index(seat_)];
  if (!left_) own.horizon = std::max(own.horizon, horizon);
}

void Lockstep::SetBeat(std::uint32_t from, std::uint32_t step) {
  beatFrom_ = from;
  beatStep_ = step;
}

std::uint32_t Lockstep::Horizon() const {
  std::uint32_t h = Never;
  for (int s = 0; s < seats_; ++s) {
    const SeatState& st = seatsState_[Index(s)];
    const bool allIn = st.finalCount && st.records.size() >= *st.finalCount;
    // A seat that left sends no more keys once its last records are in.
    if (st.gone && allIn && !st.settleWith) continue;
    h = std::min(h, st.horizon);
  }
  return h;
}

int Lockstep::SeatWaitedFor(std::uint32_t t) const {
  // Of the seats not yet in, the one furthest behind: the others may only be
  // waiting for it themselves.
  int waited = -1;
  for (int s = 0; s < seats_; ++s) {
    const SeatState& st = seatsState_[Index(s)];
    const bool allIn = st.finalCount && st.records.size() >= *st.finalCount;
    if (st.gone && allIn && !st.settleWith) continue;
    if (st.horizon <= t && (waited < 0 || st.horizon < seatsState_[Index(waited)].horizon)) waited = s;
  }
  return waited;
}

std::optional<std::uint32_t> Lockstep::NextKeyTime() const {
  std::optional<std::uint32_t> next;
  for (int s = 0; s < seats_; ++s) {
    const SeatState& st = seatsState_[Index(s)];
    if (st.admitted < st.records.size()) {
      const std::uint32_t t = st.records[st.admitted].time;
      if (!next || t < *next) next = t;
    }
  }
  return next;
}

std::string Lockstep::Admit(std::uint32_t t, std::vector<SeatMark>* marks) {
  std::string bytes;
  for (int s = 0; s < seats_; ++s) {
    SeatState& st = seatsState_[Index(s)];
    for (; st.admitted < st.records.size() && st.records[st.admitted].time <= t; ++st.admitted) {
      const KeyRecord& r = st.records[st.admitted];
      if (r.mark == PauseMark::None) bytes += r.bytes;
      else if (marks != nullptr) marks->push_back({s, r});
    }
  }
  return bytes;
}

bool Lockstep::Resumed(std::uint32_t hold) const {
  for (int s = 0; s < seats_; ++s) {
    const SeatState& st = seatsState_[Index(s)];
    for (std::size_t i = st.admitted; i < st.records.size(); ++i)
      if (st.records[i].mark == PauseMark::Resume && st.records[i].hold == hold) return true;
  }
  return false;
}

std::optional<std::uint32_t> Lockstep::RoundTrip(int seat) const {
  for (const auto& [peer, p] : peers_)
    if (p.seat == seat || (!IsHost() && seat == seat_)) return p.roundTrip;
  return std::nullopt;
}

void Lockstep::Send(int peer, const Message& m, Transport::Delivery d) {
  const std::vector<std::uint8_t> bytes = Encode(m);
  bytesSent_ += bytes.size();
  transport_.Send(peer, bytes, d);
}

void Lockstep::End(std::string message) {
  if (!ended_) ended_ = NetEnd{std::move(message)};
}

void Lockstep::Pump(std::uint64_t now, unsigned waitMs) {
  now_ = now;
  unsigned wait = waitMs;
  // Everything waiting is taken; the first look may wait for it.
  while (auto event = transport_.Receive(wait)) {
    wait = 0;
    if (event->kind == TransportEvent::Kind::Lost) Lose(event->peer);
    else if (event->kind == TransportEvent::Kind::Message) Take(event->peer, event->bytes, now);
  }
  for (auto& [peer, p] : peers_) {
    if (!p.live) continue;
    if (p.lastHeard == 0) p.lastHeard = now;  // silence counts from the start
    if (now - p.lastHeard > SilenceLimit) Lose(peer);
    else if (p.direct && now - p.lastHeard > DirectSilence) SetPath(p.seat, true);
  }
  for (int s = 1; s < seats_; ++s) {
    const SeatState& st = seatsState_[Index(s)];
    if (st.settleWith && (now - st.settleSince > RelayGrace || !PeerOf(*st.settleWith))) Settle(s);
  }
  if (!left_) SendDue(now);
}

void Lockstep::Lose(int peer) {
  PeerState* p = PeerOf(peer);
  if (!p) return;
  p->live = false;
  if (p->direct) {
    // Another guest's own link gone: its keys come through the host.
    SetPath(p->seat, true);
    transport_.Disconnect(peer);
  } else if (IsHost()) {
    Drop(p->seat, net::Leave::Why::Dropped);
  } else if (!seatsState_[0].hostGone) {
    End("the link to the host was lost");
  }
}

void Lockstep::SetPath(int seat, bool viaHost) {
  SeatState& st = seatsState_[Index(seat)];
  if (IsHost() || st.viaHost == viaHost || st.gone) return;
  st.viaHost = viaHost;
  Send(0, Path{static_cast<std::uint8_t>(seat), !viaHost, 0}, Transport::Delivery::Reliable);
  // The host learns at once what this machine holds of the seat, so that
  // it relays only what is missing.
  PeerState& host = peers_[0];
  host.ackDue[Index(seat)] = true;
  if (!host.ackOwed) host.ackOwed = now_;
}

void Lockstep::TakePath(PeerState& p, const Path& m) {
  if (!IsHost() || m.seat >= seats_ || m.seat == p.seat || !Linked(p.seat) || !Linked(m.seat)) {
    ++refused_;
    return;
  }
  if (!seatsState_[Index(m.seat)].gone) p.relay[Index(m.seat)] = !m.direct;
}

void Lockstep::Drop(int seat, net::Leave::Why why) {
  SeatState& st = seatsState_[Index(seat)];
  if (st.gone) return;
  st.gone = true;
  st.why = why;
  // A guest that took the seat's keys straight from it may hold some the
  // host never got, and may have admitted them: the seat ends where the
  // longer of the two ends, once that guest has said so.
  for (auto& [peer, p] : peers_)
    if (p.live && p.seat != seat && Linked(p.seat) && Linked(seat)) {
      st.settleWith = peer;
      st.settleSince = now_;
    }
  // What is left of its keys goes from here to everyone.
  for (auto& [peer, p] : peers_)
    if (p.seat != seat) p.relay[Index(seat)] = true;
  st.finalCount = static_cast<std::uint32_t>(st.records.size());
  const net::Leave leave{static_cast<std::uint8_t>(seat), *st.finalCount, st.horizon, why};
  // Everyone else learns where its keys end; the one dropped learns it too,
  // should it still hear.
  for (auto& [peer, p] : peers_)
    if (p.live) Send(peer, leave, Transport::Delivery::Reliable);
  for (auto& [peer, p] : peers_)
    if (p.seat == seat && p.live) {
      p.live = false;
      transport_.Disconnect(peer);
    }
}

void Lockstep::Settle(int seat) {
  SeatState& st = seatsState_[Index(seat)];
  if (!st.settleWith) return;
  st.settleWith.reset();
  st.finalCount = static_cast<std::uint32_t>(st.records.size());
  const net::Leave leave{static_cast<std::uint8_t>(seat), *st.finalCount, st.horizon, st.why};
  for (auto& [peer, p] : peers_)
    if (p.live) Send(peer, leave, Transport::Delivery::Reliable);
}

// A guest told by the host where a seat it took directly ends: what it holds
// of the seat past that goes back to the host, and the seat ends here where
// the longer ends.
void Lockstep::Answer(const net::Leave& m) {
  SeatState& st = seatsState_[Index(m.seat)];
  const auto have = static_cast<std::uint32_t>(st.records.size());
  st.finalCount = std::max(m.records, have);
  st.viaHost = true;
  if (std::exchange(st.answered, true)) return;
  KeyStream k{m.seat, std::min(m.records, have), st.horizon, {}};
  const std::size_t end = std::min<std::size_t>(have, k.first + MaxRecords);
  k.records.assign(st.records.begin() + k.first, st.records.begin() + static_cast<std::ptrdiff_t>(end));
  Send(0, KeyMessage{{k}, {}}, Transport::Delivery::Reliable);
}

void Lockstep::Take(int peer, const std::vector<std::uint8_t>& bytes, std::uint64_t now) {
  PeerState* p = PeerOf(peer);
  if (!p) {
    ++refused_;
    return;
  }
  p->lastHeard = now;
  ReadResult read = ReadMessage(bytes);
  if (!read.message) {
    ++refused_;
    return;
  }
  Message& m = *read.message;
  if (auto* keys = std::get_if<KeyMessage>(&m)) {
    for (const KeyStream& k : keys->streams) TakeKeys(peer, k);
    for (const Ack& a : keys->acks) TakeAck(*p, a);
  } else if (auto* hash = std::get_if<Hash>(&m)) {
    if (hash->seat == p->seat) TakeHash(*hash);
    else ++refused_;
  } else if (auto* leave = std::get_if<net::Leave>(&m)) {
    TakeLeave(peer, *leave);
  } else if (auto* ping = std::get_if<Ping>(&m)) {
    Send(peer, Pong{ping->stamp}, Transport::Delivery::Unreliable);
  } else if (auto* pong = std::get_if<Pong>(&m)) {
    const auto sent = static_cast<std::uint32_t>(now) - pong->stamp;
    if (sent < SilenceLimit) p->roundTrip = sent;
  } else if (auto* path = std::get_if<Path>(&m)) {
    TakePath(*p, *path);
  } else {
    ++refused_;  // the lobby's messages have no place in a game
  }
}

void Lockstep::TakeKeys(int peer, const KeyStream& m) {
  PeerState& p = *PeerOf(peer);
  // A guest speaks for its own seat only, but for a dropped one whose keys
  // it took directly, once the host asks; the host for any but ours.
  const bool settling = IsHost() && m.seat < seats_ && seatsState_[Index(m.seat)].settleWith == peer;
  const bool allowed = m.seat < seats_ && m.seat != seat_ && ((IsHost() || p.direct) ? m.seat == p.seat || settling : true);
  SeatState& st = seatsState_[Index(m.seat)];
  if (!allowed || m.first > st.records.size()) {
    ++refused_;
    if (allowed) {
      p.ackDue[Index(m.seat)] = true;  // a gap: say again what we hold
      if (!p.ackOwed) p.ackOwed = now_;
    }
    return;
  }
  const std::size_t have = st.records.size() - m.first;
  std::vector<KeyRecord> fresh;
  std::uint32_t last = st.records.empty() ? 0 : st.records.back().time;
  std::size_t atLast = BytesAt(st.records, last);
  for (std::size_t i = have; i < m.records.size(); ++i) {
    const KeyRecord& r = m.records[i];
    // KeyStream before a horizon already given, or more bytes at one time than a
    // seat can type, are no game's.
    if (r.time < st.horizon || r.time < last) {
      ++refused_;
      return;
    }
    const std::size_t size = r.mark == PauseMark::None ? r.bytes.size() : 1;
    atLast = r.time == last ? atLast + size : size;
    last = r.time;
    if (atLast > MaxBytesPerAdmission) {
      ++refused_;
      return;
    }
    fresh.push_back(r);
  }
  if (st.finalCount && !settling && st.records.size() + fresh.size() > *st.finalCount)
    fresh.resize(*st.finalCount - std::min<std::size_t>(*st.finalCount, st.records.size()));
  st.records.insert(st.records.end(), fresh.begin(), fresh.end());
  if (!st.gone || !st.finalCount || settling) st.horizon = std::max(st.horizon, m.horizon);
  p.ackDue[Index(m.seat)] = !fresh.empty() || have > 0 || p.ackDue[Index(m.seat)];
  if (p.ackDue[Index(m.seat)] && !p.ackOwed) p.ackOwed = now_;
  if (settling) {
    Settle(m.seat);
  } else if (p.direct && st.viaHost && !st.gone) {
    // The link speaks again: the keys come straight from it.
    SetPath(m.seat, false);
  }
}

void Lockstep::TakeAck(PeerState& p, const Ack& m) {
  // The host may hear of a seat it relayed until a moment ago.
  if (m.seat < seats_ && (IsHost() ? m.seat != p.seat : Routes(p, m.seat))) {
    const auto have = static_cast<std::uint32_t>(seatsState_[Index(m.seat)].records.size());
    p.acked[Index(m.seat)] = std::max(p.acked[Index(m.seat)], std::min(m.next, have));
  } else {
    ++refused_;
  }
}

void Lockstep::TakeLeave(int peer, const net::Leave& m) {
  PeerState& p = *PeerOf(peer);
  if (p.direct) {
    // Another guest's goodbye over its own link: the host tells where its
    // keys end; the rest of them come through the host.
    if (m.seat != p.seat) {
      ++refused_;
    } else if (m.why == net::Leave::Why::Disagreed) {
      End("the machines disagree about the game");
    } else {
      p.live = false;
      SetPath(p.seat, true);
    }
    return;
  }
  if (m.why == net::Leave::Why::Disagreed && (m.seat == p.seat || !IsHost())) {
    if (IsHost()) Drop(0, net::Leave::Why::Disagreed);
    End("the machines disagree about the game");
    return;
  }
  if (IsHost()) {
    if (m.seat != p.seat) {
      ++refused_;
      return;
    }
    SeatState& st = seatsState_[Index(m.seat)];
    st.horizon = std::max(st.horizon, m.horizon);
    Drop(m.seat, m.why);
    return;
  }
  if (m.seat >= seats_) {
    ++refused_;
    return;
  }
  if (m.seat == seat_) {
    End("the host dropped this machine from the game");
    return;
  }
  SeatState& st = seatsState_[Index(m.seat)];
  const auto direct = peers_.find(m.seat);
  if (m.seat != 0 && direct != peers_.end() && direct->second.direct) Answer(m);
  else st.finalCount = m.records;
  st.horizon = std::max(st.horizon, m.horizon);
  if (m.seat == 0) {
    if (!st.hostGone) hostGoneAt_ = now_;
    st.hostGone = true;
  } else {
    st.gone = true;
  }
}

void Lockstep::Waiting(std::uint32_t t) {
  const SeatState& host = seatsState_[0];
  const bool allIn = host.finalCount && host.records.size() >= *host.finalCount;
  if (IsHost() || !host.hostGone || !allIn) return;
  // The host's keys have run out; another guest's come only through the
  // host, so once what it relayed before leaving has had time to come, they
  // never will.
  const int waited = SeatWaitedFor(t);
  if (waited == 0 || (waited > 0 && now_ - hostGoneAt_ > RelayGrace)) End("the host left the game");
}

void Lockstep::NoteHash(std::uint32_t time, std::uint64_t hash) {
  ownHashes_[time] = hash;
  const Hash m{static_cast<std::uint8_t>(seat_), time, hash};
  for (auto& [peer, p] : peers_)
    if (p.live) Send(peer, m, Transport::Delivery::Reliable);
  CheckHashes();
}

void Lockstep::TakeHash(const Hash& m) {
  theirHashes_[{m.time, m.seat}] = m.hash;
  CheckHashes();
}

void Lockstep::CheckHashes() {
  for (auto it = theirHashes_.begin(); it != theirHashes_.end();) {
    const auto own = ownHashes_.find(it->first.first);
    if (own == ownHashes_.end()) {
      ++it;
      continue;
    }
    if (own->second != it->second) {
      for (auto& [peer, p] : peers_)
        if (p.live)
          Send(peer, net::Leave{static_cast<std::uint8_t>(seat_), 0, 0, net::Leave::Why::Disagreed}, Transport::Delivery::Reliable);
      End("the machines disagree about the game at " + std::to_string(it->first.first) + " ms of its clock");
      return;
    }
    it = theirHashes_.erase(it);
  }
  // Only the recent ones are kept: a peer that stays silent costs nothing.
  while (ownHashes_.size() > 64) ownHashes_.erase(ownHashes_.begin());
  while (theirHashes_.size() > 64) theirHashes_.erase(theirHashes_.begin());
}

KeyStream Lockstep::StreamOf(PeerState& p, int seat, std::uint64_t now) {
  const SeatState& st = seatsState_[Index(seat)];
  // Records sent a moment ago are not sent again yet: the stream goes on
  // from the last sent, which a peer that lost them sees as a gap, and
  // they go again from the acknowledged once a ResendPeriod.
  const std::size_t i = Index(seat);
  const bool full = p.sentRecords[i] <= p.acked[i] || now - p.lastFull[i] >= ResendPeriod;
  const std::size_t first = full ? p.acked[i] : std::min(p.sentRecords[i], st.records.size());
  // Only records before the seat's horizon go: the horizon says all before it are in.
  std::size_t end = first;
  while (end < st.records.size() && end - first < MaxRecords && st.records[end].time < st.horizon) ++end;
  std::uint32_t horizon = st.horizon;
  if (end < st.records.size()) {
    horizon = std::min(horizon, st.records[end].time);
    // A time's records go together, so the horizon stays after all that are sent.
    while (end > first && st.records[end - 1].time >= horizon) --end;
  }
  if (full && end > first) p.lastFull[i] = now;
  KeyStream m{static_cast<std::uint8_t>(seat), static_cast<std::uint32_t>(first), horizon, {}};
  m.records.assign(st.records.begin() + static_cast<std::ptrdiff_t>(first),
                   st.records.begin() + static_cast<std::ptrdiff_t>(end));
  p.sentHorizon[Index(seat)] = horizon;
  p.sentRecords[Index(seat)] = std::max(p.sentRecords[Index(seat)], end);
  p.lastKeys[Index(seat)] = now;
  return m;
}

// One message to the peer: the streams routed to it that are due (all of
// them without `due`), those whose horizon moved riding along at most once a
// gap, and what is owed it of acknowledgements.
void Lockstep::SendKeys(int peer, std::uint64_t now, const std::array<Due, MaxSeats>* due) {
  PeerState& p = peers_[peer];
  KeyMessage m;
  for (int s = 0; s < seats_; ++s) {
    const std::size_t i = Index(s);
    const SeatState& st = seatsState_[i];
    const bool unacked = p.acked[i] < st.records.size();
    // A seat gone still has its last records relayed until they are in.
    if (!Routes(p, s) || (st.gone && !unacked)) continue;
    const bool rides = p.sentHorizon[i] != st.horizon && now - p.lastKeys[i] >= quietGap_;
    if (!due || (*due)[i] != Due::No || rides) m.streams.push_back(StreamOf(p, s, now));
  }
  for (int s = 0; s < MaxSeats; ++s) {
    if (!p.ackDue[Index(s)]) continue;
    p.ackDue[Index(s)] = false;
    m.acks.push_back(Ack{static_cast<std::uint8_t>(s), static_cast<std::uint32_t>(seatsState_[Index(s)].records.size())});
  }
  p.ackOwed.reset();
  if (m.streams.empty() && m.acks.empty()) return;
  Send(peer, m, Transport::Delivery::Unreliable);
  p.lastSent = now;
}

bool Lockstep::Needed(std::uint32_t from, std::uint32_t to) const {
  if (from >= to) return false;
  // The next step of the beat at or after `from`.
  if (beatStep_ > 0) {
    std::uint64_t beat = beatFrom_;
    if (from > beatFrom_) beat += (std::uint64_t{from - beatFrom_} + beatStep_ - 1) / beatStep_ * beatStep_;
    if (beat < to) return true;
  }
  // A key waits for its time: the clocks that wait for it ask for that time.
  const auto key = NextKeyTime();
  return key && *key >= from && *key < to;
}

Lockstep::Due Lockstep::StreamDue(const PeerState& p, int seat, std::uint64_t now) const {
  const SeatState& st = seatsState_[Index(seat)];
  const std::size_t i = Index(seat);
  const bool unacked = p.acked[i] < st.records.size();
  if (!Routes(p, seat) || (st.gone && !unacked)) return Due::No;
  const std::uint64_t since = now - p.lastKeys[i];
  if (since >= KeepAlivePeriod) return Due::Yes;
  // Records the peer never had, as soon as they may go.
  const bool fresh = p.sentRecords[i] < st.records.size() && st.records[p.sentRecords[i]].time < st.horizon;
  if (fresh) return Due::Yes;
  if (unacked && since >= ResendPeriod) return Due::Yes;
  if (p.sentHorizon[i] == st.horizon) return Due::No;
  // A time the others will ask for: the last such message holds it back at
  // most QuietGap, whatever went in between. What the host relays goes on at
  // once, as it was held back at its own seat already; the host's own
  // horizon rides with it, so alone it waits twice as long while another
  // guest's keys are relayed.
  if (Needed(p.sentHorizon[i], st.horizon)) {
    const bool relayed = IsHost() && seat != seat_;
    bool relaying = false;
    for (int t = 1; IsHost() && t < seats_; ++t) relaying = relaying || (Routes(p, t) && !seatsState_[Index(t)].gone);
    const std::uint64_t gap = relayed ? 0 : relaying ? 2 * quietGap_ : quietGap_;
    if (now - p.lastNeeded >= gap) return Due::Needed;
  }
  return since >= horizonPeriod_ ? Due::Yes : Due::No;
}

void Lockstep::SendDue(std::uint64_t now) {
  for (auto& [peer, p] : peers_) {
    if (!p.live) continue;
    Due due = p.ackOwed && now - *p.ackOwed >= AckWait ? Due::Yes : Due::No;
    std::array<Due, MaxSeats> dues{};
    for (int s = 0; s < seats_; ++s) {
      dues[Index(s)] = StreamDue(p, s, now);
      due = std::max(due, dues[Index(s)]);
    }
    if (due == Due::Needed) p.lastNeeded = now;
    if (due != Due::No) SendKeys(peer, now, &dues);
    if (now - p.lastPing >= 1000) {
      p.lastPing = now;
      Send(peer, Ping{static_cast<std::uint32_t>(now)}, Transport::Delivery::Unreliable);
    }
  }
}

void Lockstep::LeaveGame() {
  if (left_) return;
  const SeatState& own = seatsState_[Index(seat_)];
  const net::Leave m{static_cast<std::uint8_t>(seat_), static_cast<std::uint32_t>(own.records.size()), own.horizon,
                     net::Leave::Why::Left};
  // The last records go once more with the goodbye.
  for (auto& [peer, p] : peers_)
    if (p.live) {
      SendKeys(peer, now_);
      Send(peer, m, Transport::Delivery::Reliable);
    }
  left_ = true;
  transport_.Close();
}

}  // namespace net
