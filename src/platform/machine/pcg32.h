// PCG32: a small generator of our own, so a seed gives the same sequence on
// every machine.
#pragma once

#include <cstdint>

class Pcg32 {
 public:
  Pcg32() { Seed(0); }
  void Seed(std::uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
  }
  std::uint32_t Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + Increment;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // 0..bound-1 without bias (Lemire's multiply and reject).
  std::uint32_t Below(std::uint32_t bound) {
    std::uint64_t m = static_cast<std::uint64_t>(Next()) * bound;
    auto low = static_cast<std::uint32_t>(m);
    if (low < bound) {
      const std::uint32_t threshold = (0u - bound) % bound;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(Next()) * bound;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

 private:
  static constexpr std::uint64_t Increment = 1442695040888963407ull;
  std::uint64_t state_ = 0;
};
