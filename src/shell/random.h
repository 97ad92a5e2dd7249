#pragma once
// The program's random source: uniform numbers in [0, 1), re-seedable from the clock.

#include <cstdint>

namespace kovir {

class Random {
 public:
  virtual ~Random() = default;
  // The next number, 0 <= r < 1 (strictly below 1).
  virtual float next() = 0;
  // Starts a new sequence from a time of day in seconds: the same time gives the same sequence.
  virtual void seed_from_clock(double seconds_since_midnight) = 0;
};

// A small, fast generator (xoshiro128**) with 24-bit results, so every value is exact in single
// precision and below 1.
class ProgramRandom final : public Random {
 public:
  ProgramRandom() { seed_from_clock(0.0); }
  float next() override;
  void seed_from_clock(double seconds_since_midnight) override;

 private:
  std::uint32_t state_[4] = {1, 2, 3, 4};
};

}  // namespace kovir
