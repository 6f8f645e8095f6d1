#include "platform/net/net_messages.h"

#include <algorithm>
#include <type_traits>

namespace net {

namespace {

// The first byte of every message.
enum class Kind : std::uint8_t { Hello = 1, Refused, Start, KeyStream, Ack, Hash, Leave, Ping, Pong };

class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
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
  w.Long(m.header);
}
void Put(Writer& w, const KeyStream& m) {
  w.U8(static_cast<std::uint8_t>(Kind::KeyStream));
  w.U8(m.seat);
  w.U32(m.first);
  w.U32(m.horizon);
  w.U8(static_cast<std::uint8_t>(m.records.size()));
  for (const KeyRecord& r : m.records) {
    w.U32(r.time);
    if (r.mark == PauseMark::None) {
      w.Short(r.bytes);
      continue;
    }
    // A mark in place of the bytes' length: its number with the high bit set.
    w.U8(static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(r.mark)));
    if (r.mark == PauseMark::Resume) w.U32(r.hold);
  }
}
void Put(Writer& w, const Ack& m) {
  w.U8(static_cast<std::uint8_t>(Kind::Ack));
  w.U8(m.seat);
  w.U32(m.next);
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

std::uint8_t SeatOf(Reader& r) {
  const std::uint8_t seat = r.U8();
  if (seat >= MaxSeats) r.Fail("seat " + std::to_string(seat) + " out of range");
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
      const std::uint32_t size = r.U32();
      if (size > MaxHeaderBytes) r.Fail("a header larger than " + std::to_string(MaxHeaderBytes >> 20) + " MiB");
      else m.header = r.Bytes(size);
      return m;
    }
    case Kind::KeyStream: {
      KeyStream m;
      m.seat = SeatOf(r);
      m.first = r.U32();
      m.horizon = r.U32();
      const std::size_t count = r.U8();
      if (count > MaxRecords) r.Fail("more than " + std::to_string(MaxRecords) + " key records");
      if (std::uint64_t{m.first} + count > Never) r.Fail("record numbers past the last");
      std::uint32_t last = 0;
      for (std::size_t i = 0; i < count && r.Ok(); ++i) {
        KeyRecord k;
        k.time = r.U32();
        const std::size_t n = r.U8();
        if ((n & 0x80) != 0) {
          const std::size_t mark = n & 0x7F;
          if (mark < 1 || mark > static_cast<std::size_t>(PauseMark::Resume)) r.Fail("an unknown pause mark");
          k.mark = static_cast<PauseMark>(mark);
          if (k.mark == PauseMark::Resume) k.hold = r.U32();
        } else {
          if (n == 0 || n > MaxRecordBytes) r.Fail("a key record of " + std::to_string(n) + " bytes");
          k.bytes = r.Bytes(n);
        }
        // Records come in the order of their times, all before the horizon.
        if (k.time < last || k.time >= m.horizon) r.Fail("key records out of order");
        last = k.time;
        m.records.push_back(std::move(k));
      }
      return m;
    }
    case Kind::Ack: {
      Ack m;
      m.seat = SeatOf(r);
      m.next = r.U32();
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
  if (kind < static_cast<std::uint8_t>(Kind::Hello) || kind > static_cast<std::uint8_t>(Kind::Pong))
    return refused("a message of unknown kind " + std::to_string(kind));
  Reader r(bytes.subspan(1));
  Message m = Take(r, static_cast<Kind>(kind));
  if (r.Ok() && !r.Ended()) r.Fail("bytes after its end");
  if (!r.Ok()) return refused("a damaged message: " + r.Error());
  return {std::move(m), {}};
}

}  // namespace net
