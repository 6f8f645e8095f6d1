#include "platform/machine/png_pack.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <queue>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t MinMatch = 4;  // a shorter one seldom costs fewer bits than its bytes
constexpr std::size_t MaxMatch = 258;
constexpr std::size_t Window = 32768;

constexpr std::array<std::uint16_t, 29> LengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DistanceBase{1,   2,   3,   4,    5,    7,    9,    13,   17,    25,
                                                     33,  49,  65,  97,   129,  193,  257,  385,  513,   769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code lengths' own code is written in.
constexpr std::array<std::uint8_t, 19> LengthOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr std::array<std::uint8_t, MaxMatch + 1> LengthCodes() {
  std::array<std::uint8_t, MaxMatch + 1> codes{};
  for (std::size_t code = 0; code + 1 < LengthBase.size(); ++code)
    for (std::size_t length = LengthBase[code]; length < LengthBase[code + 1]; ++length) codes[length] = code;
  codes[MaxMatch] = LengthBase.size() - 1;
  return codes;
}
constexpr auto LengthCode = LengthCodes();

int DistanceCode(std::size_t distance) {
  if (distance <= 4) return static_cast<int>(distance) - 1;
  const auto d = static_cast<std::uint32_t>(distance - 1);
  const int high = std::bit_width(d) - 1;
  return 2 * high + static_cast<int>((d >> (high - 1)) & 1);
}

// A byte (distance 0) or a match of length bytes that stand distance back.
struct Token {
  std::uint16_t length;
  std::uint16_t distance;
};

// How many bytes from a agree with those from b, up to most; a word at a time.
std::size_t Agreeing(const unsigned char* a, const unsigned char* b, std::size_t most) {
  std::size_t n = 0;
  for (; n + 8 <= most; n += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) {
      const std::uint64_t differ = x ^ y;
      if constexpr (std::endian::native == std::endian::little) return n + std::countr_zero(differ) / 8;
      else return n + std::countl_zero(differ) / 8;
    }
  }
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// The rows as bytes and matches. Tried at each match's start only: a run,
// the row above and its neighbours a pixel either side (a slanted field),
// the distance of the last match, and the last place the next four bytes
// began (glyphs along a row). Of matches as long the nearer is taken, its
// distance costing fewer bits. Past a stretch of misses the tries thin
// out, so a screen of noise costs no more than one of runs.
void FindMatches(std::string_view rows, std::size_t rowLength, std::vector<Token>& tokens) {
  constexpr int HashBits = 15;
  static std::array<std::uint32_t, std::size_t{1} << HashBits> seen;  // a place + 1, or 0
  seen.fill(0);
  const auto* data = reinterpret_cast<const unsigned char*>(rows.data());
  const std::size_t size = rows.size();
  const std::array<std::size_t, 4> near{1, rowLength, rowLength - 1, rowLength + 1};
  std::size_t last = 1, misses = 0;
  tokens.clear();
  for (std::size_t at = 0; at < size;) {
    const std::size_t most = std::min(MaxMatch, size - at);
    std::size_t best = 0, bestDistance = 0;
    const auto attempt = [&](std::size_t distance) {
      if (distance == 0 || distance > at || distance > Window) return;
      const std::size_t length = Agreeing(data + at, data + at - distance, most);
      if (length > best) best = length, bestDistance = distance;
    };
    for (std::size_t i = 0; i < near.size() && best < most; ++i) attempt(near[i]);
    if (best < most) attempt(last);
    if (best < most && most >= 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, data + at, 4);
      const std::uint32_t slot = (four * 0x9E3779B1u) >> (32 - HashBits);
      if (seen[slot] != 0) attempt(at + 1 - seen[slot]);
      seen[slot] = static_cast<std::uint32_t>(at + 1);
    }
    if (best >= MinMatch) {
      tokens.push_back({static_cast<std::uint16_t>(best), static_cast<std::uint16_t>(bestDistance)});
      at += best;
      last = bestDistance;
      misses = 0;
      continue;
    }
    const std::size_t step = std::min({std::size_t{1} + misses / 32, std::size_t{16}, size - at});
    for (std::size_t i = 0; i < step; ++i) tokens.push_back({data[at + i], 0});
    at += step;
    misses += step;
  }
}

// Huffman code lengths for the counts, none longer than limit: the code is
// built again from flattened counts while it is too deep. A symbol without
// a count gets no code.
template <std::size_t N>
std::array<std::uint8_t, N> CodeLengths(std::array<std::uint32_t, N> counts, int limit) {
  std::array<std::uint8_t, N> lengths{};
  for (;;) {
    using Weighed = std::pair<std::uint64_t, int>;  // weight, node
    std::priority_queue<Weighed, std::vector<Weighed>, std::greater<>> queue;
    std::vector<int> parent;
    std::vector<int> leafOf;
    for (std::size_t s = 0; s < N; ++s)
      if (counts[s] != 0) {
        queue.emplace(counts[s], static_cast<int>(parent.size()));
        parent.push_back(-1);
        leafOf.push_back(static_cast<int>(s));
      }
    const std::size_t leaves = parent.size();
    while (queue.size() > 1) {
      const Weighed a = queue.top();
      queue.pop();
      const Weighed b = queue.top();
      queue.pop();
      const int node = static_cast<int>(parent.size());
      parent.push_back(-1);
      parent[a.second] = node;
      parent[b.second] = node;
      queue.emplace(a.first + b.first, node);
    }
    // Depths from the root down: a parent is always made after its children.
    std::vector<int> depth(parent.size(), 0);
    for (std::size_t n = parent.size(); n-- > 0;)
      if (parent[n] >= 0) depth[n] = depth[parent[n]] + 1;
    const int deepest = leaves == 0 ? 0 : *std::max_element(depth.begin(), depth.begin() + leaves);
    if (deepest <= limit) {
      for (std::size_t leaf = 0; leaf < leaves; ++leaf) lengths[leafOf[leaf]] = static_cast<std::uint8_t>(std::max(depth[leaf], 1));
      return lengths;
    }
    for (auto& count : counts)
      if (count != 0) count = (count + 1) / 2;
  }
}

// At least two symbols with a count, so that every code is a whole one.
template <std::size_t N>
void TwoAtLeast(std::array<std::uint32_t, N>& counts) {
  for (std::size_t s = 0; std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return c != 0; }) < 2; ++s)
    if (counts[s] == 0) counts[s] = 1;
}

// The canonical codes of the lengths, bit-reversed as deflate writes them.
template <std::size_t N>
std::array<std::uint16_t, N> Codes(const std::array<std::uint8_t, N>& lengths) {
  std::array<int, 16> perLength{};
  for (const std::uint8_t l : lengths) ++perLength[l];
  perLength[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + perLength[bits - 1]) << 1;
    next[bits] = code;
  }
  std::array<std::uint16_t, N> codes{};
  for (std::size_t s = 0; s < N; ++s) {
    if (lengths[s] == 0) continue;
    const std::uint32_t c = next[lengths[s]]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < lengths[s]; ++i) reversed |= ((c >> i) & 1) << (lengths[s] - 1 - i);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
  return codes;
}

// Bits written the way deflate reads them, the lowest first.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(std::uint32_t value, int bits) {
    held_ |= static_cast<std::uint64_t>(value) << count_;
    count_ += bits;
    if (count_ >= 32) {
      const std::array<char, 4> bytes{static_cast<char>(held_), static_cast<char>(held_ >> 8),
                                      static_cast<char>(held_ >> 16), static_cast<char>(held_ >> 24)};
      out_.append(bytes.data(), bytes.size());
      held_ >>= 32;
      count_ -= 32;
    }
  }
  void Finish() {
    for (; count_ > 0; count_ -= 8, held_ >>= 8) out_ += static_cast<char>(held_ & 0xFF);
    count_ = 0;
  }

 private:
  std::string& out_;
  std::uint64_t held_ = 0;
  int count_ = 0;
};

// One code length (or a repeat of them, 16 to 18) and its extra bits.
struct LengthStep {
  std::uint8_t symbol;
  std::uint8_t extra;
};

// The code lengths run-length coded as deflate's block header has them.
std::vector<LengthStep> RunLengths(const std::vector<std::uint8_t>& lengths) {
  std::vector<LengthStep> steps;
  for (std::size_t i = 0; i < lengths.size();) {
    const std::uint8_t value = lengths[i];
    std::size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        steps.push_back({18, static_cast<std::uint8_t>(std::min<std::size_t>(run, 138) - 11)});
      if (run >= 3) steps.push_back({17, static_cast<std::uint8_t>(run - 3)}), run = 0;
    } else {
      steps.push_back({value, 0});
      --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6))
        steps.push_back({16, static_cast<std::uint8_t>(std::min<std::size_t>(run, 6) - 3)});
    }
    for (; run > 0; --run) steps.push_back({value, 0});
  }
  return steps;
}

// The tokens as one deflate block with codes made for them.
void WriteBlock(const std::vector<Token>& tokens, std::string& out) {
  std::array<std::uint32_t, 286> literalCounts{};
  std::array<std::uint32_t, 30> distanceCounts{};
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      ++literalCounts[t.length];
    } else {
      ++literalCounts[257 + LengthCode[t.length]];
      ++distanceCounts[DistanceCode(t.distance)];
    }
  }
  literalCounts[256] = 1;  // the block's end
  TwoAtLeast(literalCounts);
  TwoAtLeast(distanceCounts);
  const auto literalLengths = CodeLengths(literalCounts, 15);
  const auto distanceLengths = CodeLengths(distanceCounts, 15);
  const auto literalCodes = Codes(literalLengths);
  const auto distanceCodes = Codes(distanceLengths);

  std::size_t literalsUsed = 286, distancesUsed = 30;
  while (literalsUsed > 257 && literalLengths[literalsUsed - 1] == 0) --literalsUsed;
  while (distancesUsed > 1 && distanceLengths[distancesUsed - 1] == 0) --distancesUsed;
  std::vector<std::uint8_t> all(literalLengths.begin(), literalLengths.begin() + literalsUsed);
  all.insert(all.end(), distanceLengths.begin(), distanceLengths.begin() + distancesUsed);
  const std::vector<LengthStep> steps = RunLengths(all);
  std::array<std::uint32_t, 19> stepCounts{};
  for (const LengthStep& s : steps) ++stepCounts[s.symbol];
  TwoAtLeast(stepCounts);
  const auto stepLengths = CodeLengths(stepCounts, 7);
  const auto stepCodes = Codes(stepLengths);
  std::size_t stepLengthsUsed = LengthOrder.size();
  while (stepLengthsUsed > 4 && stepLengths[LengthOrder[stepLengthsUsed - 1]] == 0) --stepLengthsUsed;

  BitWriter bits(out);
  bits.Put(1, 1);  // the last block
  bits.Put(2, 2);  // with codes of its own
  bits.Put(static_cast<std::uint32_t>(literalsUsed - 257), 5);
  bits.Put(static_cast<std::uint32_t>(distancesUsed - 1), 5);
  bits.Put(static_cast<std::uint32_t>(stepLengthsUsed - 4), 4);
  for (std::size_t i = 0; i < stepLengthsUsed; ++i) bits.Put(stepLengths[LengthOrder[i]], 3);
  static constexpr std::array<int, 3> RepeatBits{2, 3, 7};
  for (const LengthStep& s : steps) {
    bits.Put(stepCodes[s.symbol], stepLengths[s.symbol]);
    if (s.symbol >= 16) bits.Put(s.extra, RepeatBits[s.symbol - 16]);
  }
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      bits.Put(literalCodes[t.length], literalLengths[t.length]);
      continue;
    }
    const int lengthCode = LengthCode[t.length];
    bits.Put(literalCodes[257 + lengthCode], literalLengths[257 + lengthCode]);
    bits.Put(t.length - LengthBase[lengthCode], LengthExtra[lengthCode]);
    const int distanceCode = DistanceCode(t.distance);
    bits.Put(distanceCodes[distanceCode], distanceLengths[distanceCode]);
    bits.Put(t.distance - DistanceBase[distanceCode], DistanceExtra[distanceCode]);
  }
  bits.Put(literalCodes[256], literalLengths[256]);
  bits.Finish();
}

}  // namespace

void PackRows(std::string_view rows, std::size_t rowLength, std::string& zlib) {
  static std::vector<Token> tokens;
  FindMatches(rows, rowLength, tokens);
  zlib.assign("\x78\x01", 2);  // deflate, a 32 KiB window, the fastest kind
  WriteBlock(tokens, zlib);
  const std::uint32_t adler = libdeflate_adler32(1, rows.data(), rows.size());
  for (int shift = 24; shift >= 0; shift -= 8) zlib += static_cast<char>((adler >> shift) & 0xFF);
}
