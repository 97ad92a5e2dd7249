/*
 * Checks that draws from a clock-seeded source stay in range and spread evenly over ten buckets.
 */
#include "shell/random.h"

#include <gtest/gtest.h>

namespace kovir {
namespace {

TEST(RandomSource, UniformAndStrictlyBelowOne) {
  ProgramRandom random;
  random.seed_from_clock(86399.99);
  int buckets[10] = {};
  for (int i = 0; i < 100000; ++i) {
    const float r = random.next();
    // Both checks come before the count because 1.0 would index past the last bucket.
    ASSERT_GE(r, 0.0F);
    ASSERT_LT(r, 1.0F);
    ++buckets[static_cast<int>(r * 10)];
  }
  for (const int b : buckets) EXPECT_NEAR(b, 10000, 500);
}

}  // namespace
}  // namespace kovir
