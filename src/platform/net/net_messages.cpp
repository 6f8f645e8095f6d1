#include "platform/net/net_messages.h"

#include <algorithm>
#include <array>
#include <utility>
#include <type_traits>

namespace net {

namespace {

// The first byte of every message.
enum class Kind : std::uint8_t { Hello = 1, Refused, Start, KeyMessage, Hash, Leave, Ping, Pong, Begun, Peers, Path };

class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits a byte, low bits first, the top bit set on all but the last.
  void Var(std::uint32_t v) {
    for (; v >= 0x80; v >>= 7) bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  // A text of at most 255 bytes, and one of any length.
  void Short(std::string_view s) {
    U8(static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), 255)));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + std::min<std::size_t>(s.size(), 255));
  }
  void Long(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads from untrusted bytes: every read past the end fails the whole
// message, and the first failure is the one kept.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  bool Ended() const { return at_ == bytes_.size(); }

  std::uint8_t U8() {
    if (!Have(1)) return 0;
    return bytes_[at_++];
  }
  std::uint16_t U16() {
    if (!Have(2)) return 0;
    const auto v = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  std::uint32_t U32() {
    if (!Have(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{bytes_[at_++]} << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    if (!Have(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{bytes_[at_++]} << (8 * i);
    return v;
  }
  // A number as Var writes it, in the fewest bytes only, so that what is
  // read writes back the same.
  std::uint32_t Var() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (!Have(1)) return 0;
      const std::uint8_t b = bytes_[at_++];
      v |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) {
        if ((b == 0 && shift > 0) || v > 0xFFFFFFFFu) Fail("a number badly written");
        return static_cast<std::uint32_t>(v);
      }
    }
    Fail("a number badly written");
    return 0;
  }
  std::string Bytes(std::size_t n) {
    if (!Have(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return s;
  }
  // A line of printable ASCII of at most cap bytes.
  std::string Printable(std::size_t n, std::size_t cap, std::string_view what) {
    if (n > cap) {
      Fail(std::string(what) + " longer than " + std::to_string(cap) + " bytes");
      return {};
    }
    std::string s = Bytes(n);
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
      Fail(std::string(what) + " with unprintable bytes");
    return s;
  }

 private:
  bool Have(std::size_t n) {
    if (bytes_.size() - at_ < n) {
      Fail("cut short");
      return false;
    }
    return true;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::string error_;
};

void Put(Writer& w, const Hello& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Hello));
  w.Short(m.version);
}
void Put(Writer& w, const Refused& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Refused));
  w.Short(m.reason);
}
void Put(Writer& w, const Start& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Start));
  w.Short(m.version);
  w.U8(m.seat);
  w.U8(m.seats);
  w.U32(m.delay);
  w.U8(m.direct);
  w.Long(m.header);
}
// A record's time as its distance from the one before, the first from the
// horizon, which comes after them all.
void Put(Writer& w, const KeyMessage& m) {
  w.U8(static_cast<std::uint8_t>(Kind::KeyMessage));
  w.U8(static_cast<std::uint8_t>(m.streams.size()));
  for (const KeyStream& k : m.streams) {
    w.U8(k.seat);
    w.Var(k.horizon);
    w.Var(k.first);
    w.U8(static_cast<std::uint8_t>(k.records.size()));
    std::uint32_t last = k.horizon;
    for (std::size_t i = 0; i < k.records.size(); ++i) {
      const std::uint32_t t = k.records[i].time;
      w.Var(i == 0 ? last - t : t - last);
      last = t;
      const KeyRecord& r = k.records[i];
      if (r.mark == PauseMark::None) {
        w.Short(r.bytes);
        continue;
      }
      // A mark in place of the bytes' length: its number with the high bit set.
      w.U8(static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(r.mark)));
      if (r.mark == PauseMark::Resume) w.Var(r.hold);
    }
  }
  w.U8(static_cast<std::uint8_t>(m.acks.size()));
  for (const Ack& a : m.acks) {
    w.U8(a.seat);
    w.Var(a.next);
  }
}
void Put(Writer& w, const Hash& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Hash));
  w.U8(m.seat);
  w.U32(m.time);
  w.U64(m.hash);
}
void Put(Writer& w, const Leave& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Leave));
  w.U8(m.seat);
  w.U32(m.records);
  w.U32(m.horizon);
  w.U8(static_cast<std::uint8_t>(m.why));
}
void Put(Writer& w, const Ping& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Ping));
  w.U32(m.stamp);
}
void Put(Writer& w, const Pong& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Pong));
  w.U32(m.stamp);
}
void Put(Writer& w, const Begun& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Begun));
  w.U8(m.seat);
}
void Put(Writer& w, const Peers& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Peers));
  w.U8(m.seat);
  w.U32(m.token);
  w.U8(static_cast<std::uint8_t>(m.others.size()));
  for (const Peers::Other& o : m.others) {
    w.U8(o.seat);
    w.U32(o.address.ip);
    w.U16(o.address.port);
  }
}
void Put(Writer& w, const Path& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Path));
  w.U8(m.seat);
  w.U8(m.direct ? 1 : 0);
  w.Var(m.roundTrip);
}

std::uint8_t SeatOf(Reader& r) {
  const std::uint8_t seat = r.U8();
  if (seat >= MaxSeats) r.Fail("seat " + std::to_string(seat) + " out of range");
  return seat;
}

// How many of something follow, at most cap.
std::size_t CountOf(Reader& r, std::size_t cap, const char* tooMany) {
  const std::size_t n = r.U8();
  if (n > cap) r.Fail(tooMany);
  return n;
}

// A seat that one message may name once.
std::uint8_t SeatOnce(Reader& r, std::array<bool, MaxSeats>& seen, const char* twice) {
  const std::uint8_t seat = SeatOf(r);
  if (r.Ok() && std::exchange(seen[seat], true)) r.Fail(twice);
  return seat;
}

Message Take(Reader& r, Kind kind) {
  switch (kind) {
    case Kind::Hello: return Hello{r.Printable(r.U8(), MaxVersionBytes, "a version")};
    case Kind::Refused: return Refused{r.Printable(r.U8(), MaxTextBytes, "a reason")};
    case Kind::Start: {
      Start m;
      m.version = r.Printable(r.U8(), MaxVersionBytes, "a version");
      m.seat = r.U8();
      m.seats = r.U8();
      if (m.seats < 2 || m.seats > MaxSeats || m.seat < 1 || m.seat >= m.seats) r.Fail("no such seat");
      m.delay = r.U32();
      if (m.delay > 10000) r.Fail("an input delay over ten seconds");
      m.direct = r.U8();
      // Only the other guests' keys may come straight from them.
      if (r.Ok() && (m.direct & ~((1u << m.seats) - 1u) || m.direct & 1u || m.direct & (1u << m.seat)))
        r.Fail("a direct link to no other guest");
      const std::uint32_t size = r.U32();
      if (size > MaxHeaderBytes) r.Fail("a header larger than " + std::to_string(MaxHeaderBytes >> 20) + " MiB");
      else m.header = r.Bytes(size);
      return m;
    }
    case Kind::KeyMessage: {
      KeyMessage m;
      std::array<bool, MaxSeats> seen{};
      const std::size_t streams = CountOf(r, MaxSeats, "more streams than seats");
      for (std::size_t s = 0; s < streams && r.Ok(); ++s) {
        KeyStream k;
        k.seat = SeatOnce(r, seen, "a seat's stream twice");
        k.horizon = r.Var();
        k.first = r.Var();
        const std::size_t count = r.U8();
        if (count > MaxRecords) r.Fail("more than " + std::to_string(MaxRecords) + " key records");
        if (std::uint64_t{k.first} + count > Never) r.Fail("record numbers past the last");
        // Records come in the order of their times, all before the horizon.
        std::uint32_t last = k.horizon;
        for (std::size_t i = 0; i < count && r.Ok(); ++i) {
          const std::uint32_t step = r.Var();
          if (i == 0 ? step == 0 || step > last : step >= k.horizon - last) {
            r.Fail("key records out of order");
            break;
          }
          KeyRecord rec;
          rec.time = i == 0 ? last - step : last + step;
          const std::size_t n = r.U8();
          if ((n & 0x80) != 0) {
            const std::size_t mark = n & 0x7F;
            if (mark < 1 || mark > static_cast<std::size_t>(PauseMark::Resume)) r.Fail("an unknown pause mark");
            rec.mark = static_cast<PauseMark>(mark);
            if (rec.mark == PauseMark::Resume) rec.hold = r.Var();
          } else {
            if (n == 0 || n > MaxRecordBytes) r.Fail("a key record of " + std::to_string(n) + " bytes");
            rec.bytes = r.Bytes(n);
          }
          last = rec.time;
          k.records.push_back(std::move(rec));
        }
        m.streams.push_back(std::move(k));
      }
      seen = {};
      const std::size_t acks = CountOf(r, MaxSeats, "more acknowledgements than seats");
      for (std::size_t a = 0; a < acks && r.Ok(); ++a) {
        Ack ack;
        ack.seat = SeatOnce(r, seen, "a seat acknowledged twice");
        ack.next = r.Var();
        m.acks.push_back(ack);
      }
      return m;
    }
    case Kind::Hash: {
      Hash m;
      m.seat = SeatOf(r);
      m.time = r.U32();
      m.hash = r.U64();
      return m;
    }
    case Kind::Leave: {
      Leave m;
      m.seat = SeatOf(r);
      m.records = r.U32();
      m.horizon = r.U32();
      const std::uint8_t why = r.U8();
      if (why < 1 || why > 3) r.Fail("an unknown reason for leaving");
      m.why = static_cast<Leave::Why>(why);
      return m;
    }
    case Kind::Ping: return Ping{r.U32()};
    case Kind::Pong: return Pong{r.U32()};
    case Kind::Begun: {
      Begun m;
      m.seat = SeatOf(r);
      if (r.Ok() && m.seat == 0) r.Fail("no such seat");
      return m;
    }
    case Kind::Peers: {
      Peers m;
      std::array<bool, MaxSeats> seen{};
      m.seat = SeatOnce(r, seen, "no such seat");
      if (r.Ok() && m.seat == 0) r.Fail("no such seat");
      m.token = r.U32();
      const std::size_t count = CountOf(r, MaxSeats - 2, "more guests than seats");
      for (std::size_t i = 0; i < count && r.Ok(); ++i) {
        Peers::Other o;
        o.seat = SeatOnce(r, seen, "a seat named twice");
        if (r.Ok() && o.seat == 0) r.Fail("the host as a guest");
        o.address.ip = r.U32();
        o.address.port = r.U16();
        if (r.Ok() && (o.address.ip == 0 || o.address.port == 0)) r.Fail("no address");
        m.others.push_back(o);
      }
      return m;
    }
    case Kind::Path: {
      Path m;
      m.seat = SeatOf(r);
      if (r.Ok() && m.seat == 0) r.Fail("the host's keys go through no one");
      const std::uint8_t direct = r.U8();
      if (direct > 1) r.Fail("neither direct nor through the host");
      m.direct = direct == 1;
      m.roundTrip = r.Var();
      if (m.roundTrip > 10000) r.Fail("a round trip over ten seconds");
      return m;
    }
  }
  return Hello{};
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& message) {
  Writer w;
  std::visit([&](const auto& m) { Put(w, m); }, message);
  return w.Take();
}

ReadResult ReadMessage(std::span<const std::uint8_t> bytes) {
  const auto refused = [](std::string why) { return ReadResult{std::nullopt, Verdict::Failed(std::move(why))}; };
  if (bytes.empty()) return refused("an empty message");
  if (bytes.size() > MaxMessageBytes) return refused("a message larger than any the game sends");
  const std::uint8_t kind = bytes[0];
  if (kind < static_cast<std::uint8_t>(Kind::Hello) || kind > static_cast<std::uint8_t>(Kind::Path))
    return refused("a message of unknown kind " + std::to_string(kind));
  Reader r(bytes.subspan(1));
  Message m = Take(r, static_cast<Kind>(kind));
  if (r.Ok() && !r.Ended()) r.Fail("bytes after its end");
  if (!r.Ok()) return refused("a damaged message: " + r.Error());
  return {std::move(m), {}};
}

}  // namespace net
