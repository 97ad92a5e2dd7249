#pragma once
// The page's test hook: the program on the replay's backend (a key script, virtual time), shown
// on the canvas, with the page at its own size handed to the test at every key wait, so that a
// test can hold it against kovir-replay's page for the same keys. Tones go to Web Audio as on the
// live page (a test records the calls there) and take their virtual time.

#include <optional>
#include <string>

#include "platform/replay/headless_backend.h"
#include "platform/web/page_canvas.h"
#include "shell/backend.h"

namespace kovir {

class ScriptedBackend final : public Backend {
 public:
  ScriptedBackend(const std::string& script, double clock_start_s);

  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  void wait_outside(double limit_s) override { replay_.wait_outside(limit_s); }
  void outside_done() override { replay_.outside_done(); }
  void before_retry() override { replay_.before_retry(); }
  void frame_done() override { replay_.frame_done(); }
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override { return replay_.clock_s(); }
  void tell(const std::string& message) override;
  void show_input_cursor(std::optional<InputCursor> cursor) override;

  // The program has ended (its own end, or the script ran out): the test gets the last page.
  void ended() { hand_over("end", total_keys_ - replay_.keys_left()); }

 private:
  // Shows the page and, when the call pressed a script key, hands the page to the test.
  template <class Call>
  auto seen(const char* kind, Call call);
  void hand_over(const char* kind, std::size_t keys_before);
  // Lets the browser run the page now and then while the script is typed.
  void let_page_run();

  HeadlessBackend replay_;
  const Page* page_ = nullptr;
  PageCanvas canvas_;
  std::size_t total_keys_ = 0;
  double last_turn_ms_ = 0;
};

}  // namespace kovir
