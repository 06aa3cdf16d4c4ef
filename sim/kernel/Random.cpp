/*
 * Turns a seed into a repeatable stream of 64-bit values: the constructor fills the four state
 * words, and every later draw advances them through next(), so the order of calls decides what
 * each caller gets.
 */
#include "kernel/Random.h"

namespace sim {

namespace {
// k must lie in 1 to 63, as a shift by 64 is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Random::Random(std::uint64_t seed) {
  for (auto& word : state_)
    word = SplitMix64(seed);
}

std::uint64_t Random::next() {
  std::uint64_t* s = state_;
  const std::uint64_t result = RotateLeft(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 45);
  return result;
}

std::uint64_t Random::below(std::uint64_t n) {
  // Also keeps the % below from dividing by zero.
  if (n == 0) return 0;
  // Values under 2^64 mod n would make the low remainders likelier: draw again.
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    std::uint64_t r = next();
    // For n = 10 the threshold is 6, so draws 0 to 5 are rejected.
    if (r >= threshold) return r % n;
  }
}

double Random::unit() {
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

}  // namespace sim
