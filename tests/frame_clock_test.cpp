#include "shell/frame_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kovir {
namespace {

using std::chrono::milliseconds;
using Time = FrameClock::Clock::time_point;
constexpr milliseconds kPeriod{16};

// Frames presented at the given times (ms after a start an hour into the clock): when the next
// may come after each, in ms after that start.
std::vector<long long> next_frames(const std::vector<long long>& presented_ms) {
  const Time start = Time{} + std::chrono::hours(1);
  FrameClock clock(kPeriod);
  std::vector<long long> next;
  for (const long long at : presented_ms) {
    const Time due = clock.frame_presented(start + milliseconds(at));
    next.push_back(std::chrono::duration_cast<milliseconds>(due - start).count());
  }
  return next;
}

TEST(FrameClock, KeepsAPaceMakesUpALateFrameAndStartsAgainAfterAPause) {
  struct Case {
    const char* what;
    std::vector<long long> presented_ms;
    std::vector<long long> next_ms;
  };
  const Case cases[] = {
      // The first frame starts the clock: it stands a whole period.
      {"the first frame", {0}, {16}},
      {"frames presented as soon as they may be", {0, 16, 32, 48}, {16, 32, 48, 64}},
      {"frames that take a while to draw keep the pace", {0, 20, 36, 52}, {16, 32, 48, 64}},
      // A late frame: the next one comes that much sooner, at once if it is due already.
      {"a late frame is made up", {0, 16, 40, 48}, {16, 32, 48, 64}},
      {"a frame late by more than a period is made up", {0, 16, 60, 64}, {16, 32, 48, 64}},
      // Further behind (the program waited for a key, or printed), the frame just presented
      // stands a whole period: covered at once, it would not be seen.
      {"a frame after a pause stands a whole period", {0, 16, 500, 516}, {16, 32, 516, 532}},
      {"a frame late by more than two periods", {0, 16, 65, 81}, {16, 32, 81, 97}},
      {"every frame after a half-second wait", {0, 516, 1032, 1548}, {16, 532, 1048, 1564}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_frames(c.presented_ms), c.next_ms) << c.what;
  }
}

}  // namespace
}  // namespace kovir
