// The window's typing speed for a problem file: real time passes before each of the first keys,
// in waits outside the program (the window shown, its events taken in), and none after them.
#include "app/program/typing_pace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files/console_fonts.h"
#include "shell/page.h"

namespace kovir {
namespace {

// Gives a key at every wait and poll; counts the real time spent waiting outside.
class KeyEveryCall final : public Backend {
 public:
  void attach(const Page& /*page*/, Keyboard& keys) override { keys_ = &keys; }
  bool wait_for_press(std::optional<double> /*limit_s*/) override {
    keys_->press(Key::character('a'));
    ++keys_given;
    return true;
  }
  void poll() override {
    keys_->press(Key::character('b'));
    ++keys_given;
  }
  void wait_outside(double limit_s) override {
    outside_s += limit_s;
    std::this_thread::sleep_for(std::chrono::duration<double>(limit_s));
  }
  void outside_done() override {}
  void before_retry() override {}
  void tell(const std::string&) override {}
  void frame_done() override {}
  void tone(float /*frequency_hz*/, float /*duration_ticks*/) override {}
  double clock_s() override { return 0; }
  void show_input_cursor(std::optional<InputCursor> /*cursor*/) override {}

  double outside_s = 0;
  int keys_given = 0;

 private:
  Keyboard* keys_ = nullptr;
};

TEST(TypingPace, EachOfTheFirstKeysWaitsItsIntervalOutsideTheProgramAndTheRestNone) {
  KeyEveryCall inner;
  TypingPace paced(inner, 3, 0.02);
  Keyboard keys;
  const Page page(large_console_font(), small_console_font());
  paced.attach(page, keys);
  const auto start = std::chrono::steady_clock::now();
  paced.wait_for_press(std::nullopt);
  keys.take();
  paced.poll();
  keys.take();
  paced.wait_for_press(0.5);
  keys.take();
  const double paced_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(paced_s, 0.06);
  EXPECT_GT(inner.outside_s, 0.05);  // nearly all of it outside the program
  const double outside_before = inner.outside_s;
  for (int k = 0; k < 5; ++k) {
    paced.wait_for_press(std::nullopt);
    keys.take();
  }
  EXPECT_EQ(inner.outside_s, outside_before);
  EXPECT_EQ(inner.keys_given, 8);
}

}  // namespace
}  // namespace kovir
