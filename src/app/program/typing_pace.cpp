#include "app/program/typing_pace.h"

#include <chrono>

namespace kovir {

void TypingPace::attach(const Page& page, Keyboard& keys) {
  keys_ = &keys;
  inner_.attach(page, keys);
}

// The window waits outside the program for the interval: it presents the page and takes in
// events, and a close or a signal ends the program there as anywhere.
void TypingPace::pause_before_key() {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(interval_s_);
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    inner_.wait_outside(std::chrono::duration<double>(end - now).count());
  }
}

bool TypingPace::wait_for_press(std::optional<double> limit_s) {
  if (keys_left_ == 0) return inner_.wait_for_press(limit_s);
  pause_before_key();
  const bool pressed = inner_.wait_for_press(limit_s);
  if (pressed) --keys_left_;
  return pressed;
}

void TypingPace::poll() {
  if (keys_left_ == 0) {
    inner_.poll();
    return;
  }
  pause_before_key();
  inner_.poll();
  if (!keys_->empty()) --keys_left_;
}

}  // namespace kovir
