#pragma once
// The pace of an animation's frames in the window: one a period. A frame presented late is made
// up by the next one coming sooner, so that a steady animation keeps its pace, but the clock
// never runs more than a period behind. Further behind than that, it was not keeping a pace at
// all: the program waited for a key, or printed, or computed between two frames. It then starts
// again from the frame just presented, which stands a whole period before anything may cover
// it, so that a frame drawn after a wait and covered at once (the printer error's flash) is seen.

#include <chrono>

namespace kovir {

class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameClock(Clock::duration period) : period_(period) {}

  // Whether a frame presented at `now` starts the clock again.
  bool starts_again(Clock::time_point now) const { return next_ + period_ < now - period_; }
  // A frame was presented at `now`: returns when the next one may be presented.
  Clock::time_point frame_presented(Clock::time_point now) {
    next_ = starts_again(now) ? now + period_ : next_ + period_;
    return next_;
  }

 private:
  Clock::duration period_;
  Clock::time_point next_{};  // the clock's epoch: the first frame starts it
};

}  // namespace kovir
