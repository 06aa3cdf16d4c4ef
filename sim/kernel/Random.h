// The simulator's random source: fixed algorithms, so a seed gives the same values
// with every compiler and standard library (the standard distributions do not).
#pragma once

#include <cstdint>

namespace sim {

// xoshiro256** (Blackman and Vigna), its state filled by SplitMix64 from the seed.
class Random {
 public:
  explicit Random(std::uint64_t seed);

  // The next 64 random bits.
  std::uint64_t next();
  // A whole number in [0, n), every value equally likely (0 when n is 0).
  std::uint64_t below(std::uint64_t n);
  // A number in [0, 1): the top 53 bits of the next value, as a double.
  double unit();

 private:
  std::uint64_t state_[4];
};

// SplitMix64 (Steele, Lea and Flood): one step from `state`, which it advances.
std::uint64_t SplitMix64(std::uint64_t& state);

}  // namespace sim
