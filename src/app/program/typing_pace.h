#pragma once
// The window types a problem in at typing speed, so that the user sees the entry screens fill:
// before each of the first keys the program takes, some real time passes in which the window is
// shown and takes in the user's keys (which the backend inside keeps until their turn).

#include <cstddef>
#include <string>

#include "shell/backend.h"

namespace kovir {

// Real time before each typed key.
inline constexpr double kTypingIntervalS = 0.03;

class TypingPace final : public Backend {
 public:
  // Paces the first `keys` keys that `inner` gives; `inner` must outlive this.
  TypingPace(Backend& inner, std::size_t keys, double interval_s = kTypingIntervalS)
      : inner_(inner), keys_left_(keys), interval_s_(interval_s) {}

  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  void wait_outside(double limit_s) override { inner_.wait_outside(limit_s); }
  void outside_done() override { inner_.outside_done(); }
  void before_retry() override { inner_.before_retry(); }
  void tell(const std::string& message) override { inner_.tell(message); }
  void frame_done() override { inner_.frame_done(); }
  void tone(float frequency_hz, float duration_ticks) override {
    inner_.tone(frequency_hz, duration_ticks);
  }
  double clock_s() override { return inner_.clock_s(); }
  void show_input_cursor(std::optional<InputCursor> cursor) override {
    inner_.show_input_cursor(cursor);
  }

 private:
  void pause_before_key();

  Backend& inner_;
  std::size_t keys_left_ = 0;
  double interval_s_ = kTypingIntervalS;
  Keyboard* keys_ = nullptr;
};

}  // namespace kovir
