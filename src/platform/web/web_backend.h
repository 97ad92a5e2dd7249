#pragma once
// The browser's page: the page on a canvas at 4:3 with sharp pixels, the keys of the window, the
// blinking cursor, tones on Web Audio. The program runs on the page's one thread: every wait of
// the program sleeps (emscripten's Asyncify) until a key comes in or its time is up, and the
// browser runs the page meanwhile, so that a waiting page uses no processor.

#include <optional>

#include "platform/web/page_canvas.h"
#include "shell/backend.h"
#include "shell/frame_clock.h"
#include "shell/keyboard.h"
#include "shell/page.h"

namespace kovir {

class WebBackend final : public Backend {
 public:
  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  // Nothing runs outside the program in the browser: the keys are taken in and the limit waited.
  void wait_outside(double limit_s) override;
  // The user sees the error and can mend the printer or leave the page: nothing to do.
  void outside_done() override {}
  void before_retry() override {}
  void frame_done() override;
  // Queued on Web Audio; returns at once, the tone plays on.
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override;
  // Under the canvas for a few seconds, and on the browser's console.
  void tell(const std::string& message) override;
  void show_input_cursor(std::optional<InputCursor> cursor) override;

 private:
  enum class Take { OneKey, WhileRoom };
  // Takes the keys that came in into the keyboard buffer (only while it has room: the others
  // wait in the page's queue, in order). Returns whether one of the program's keys came.
  bool take_keys(Take how);
  void present();
  // When a wait that ends at `deadline_ms` must wake before it: the cursor's next blink.
  double wake_ms(double deadline_ms) const;
  void sleep_until(double until_ms);

  const Page* page_ = nullptr;
  Keyboard* keys_ = nullptr;
  PageCanvas canvas_;
  std::optional<InputCursor> cursor_;
  double cursor_since_ms_ = 0;
  BasicFrameClock<double, double> frames_{1000.0 / 60.0};  // in the page's milliseconds
};

}  // namespace kovir
