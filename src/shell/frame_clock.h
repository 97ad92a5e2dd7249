#pragma once
// The pace of an animation's frames in the window and on the page: one a period. A frame presented
// late is made up by the next one coming sooner, so that a steady animation keeps its pace, but the
// clock never runs more than a period behind. Further behind than that, it was not keeping a pace
// at all: the program waited for a key, or printed, or computed between two frames. It then starts
// again from the frame just presented, which stands a whole period before anything may cover
// it, so that a frame drawn after a wait and covered at once (the printer error's flash) is seen.

#include <chrono>

namespace kovir {

// `Time` and `Duration` are those of the front end's clock: a steady clock's, or the page's
// milliseconds.
template <typename Time, typename Duration>
class BasicFrameClock {
 public:
  explicit BasicFrameClock(Duration period) : period_(period) {}

  // Whether a frame presented at `now` starts the clock again.
  bool starts_again(Time now) const { return next_ + period_ < now - period_; }
  // A frame was presented at `now`: returns when the next one may be presented.
  Time frame_presented(Time now) {
    next_ = starts_again(now) ? now + period_ : next_ + period_;
    return next_;
  }

 private:
  Duration period_;
  Time next_{};  // the clock's epoch: the first frame starts it
};

// The window's, on the steady clock.
struct FrameClock
    : BasicFrameClock<std::chrono::steady_clock::time_point, std::chrono::steady_clock::duration> {
  using Clock = std::chrono::steady_clock;
  using BasicFrameClock::BasicFrameClock;
};

}  // namespace kovir
