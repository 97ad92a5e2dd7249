/*
 * Spreads a clock time over four state words with splitmix, then steps those words xoshiro-style
 * to yield each float.
 */
#include "shell/random.h"

#include <bit>
#include <cstring>

namespace kovir {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

float ProgramRandom::next() {
  const std::uint32_t result = std::rotl(state_[1] * 5, 7) * 9;
  const std::uint32_t t = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = std::rotl(state_[3], 11);
  // Dropping the low 8 bits leaves at most 16777215, which scales to 16777215/16777216, so no
  // rounding reaches 1.
  return static_cast<float>(result >> 8) * 0x1.0p-24F;
}

void ProgramRandom::seed_from_clock(double seconds_since_midnight) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &seconds_since_midnight, sizeof bits);
  for (int i = 0; i < 4; i += 2) {
    const std::uint64_t word = splitmix(bits);
    state_[i] = static_cast<std::uint32_t>(word);
    state_[i + 1] = static_cast<std::uint32_t>(word >> 32);
  }
  // An all-zero state would stay zero under the shifts and xors, and next() would return 0
  // forever.
  if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

}  // namespace kovir
