/*
 * Runs the program on a replayed key script while showing its page on the browser's canvas. Calls
 * go to the replay, and a poll or unlimited wait that uses up a script key also hands the page to
 * the test. Attach must come first, because the handover reads the page through the stored
 * pointer.
 */
#include "platform/web/scripted_backend.h"

#include <algorithm>

#include "platform/replay/key_script.h"
#include "platform/web/browser.h"

namespace kovir {

namespace {
// The browser gets a turn after this much real time of typing.
constexpr double kTurnEveryMs = 100;
}  // namespace

// total_keys_ is counted from replay_, so replay_ has to stay declared before it in the class.
ScriptedBackend::ScriptedBackend(const std::string& script, double clock_start_s)
    : replay_(parse_key_script(script), clock_start_s), total_keys_(replay_.keys_left()) {}

void ScriptedBackend::attach(const Page& page, Keyboard& keys) {
  page_ = &page;
  replay_.attach(page, keys);
}

// The canvas gets the input cursor, but the test's pixels come from the page alone, without it.
void ScriptedBackend::hand_over(const char* kind, std::size_t keys_before) {
  canvas_.present(*page_, replay_.input_cursor());
  const std::vector<std::uint8_t> rgba = page_rgba(*page_);
  browser::test_key_wait(static_cast<int>(keys_before), kind, rgba.data(), page_->width_px(),
                         page_->height_px());
}

void ScriptedBackend::let_page_run() {
  const double now = browser::now_ms();
  if (now - last_turn_ms_ < kTurnEveryMs) return;
  // A zero limit yields to the browser without a real wait. The time is read again afterwards, so
  // the next 100 ms exclude the turn itself.
  browser::sleep_until_input(0.0);
  last_turn_ms_ = browser::now_ms();
}

// Compares the keys left before and after the call. With 10 keys in the script and 7 left before a
// call that takes one, the test is told 10 - 7 = 3 keys came before.
template <class Call>
auto ScriptedBackend::seen(const char* kind, Call call) {
  const std::size_t keys_left = replay_.keys_left();
  auto result = call();
  if (replay_.keys_left() < keys_left) {
    hand_over(kind, total_keys_ - keys_left);
    let_page_run();
  }
  return result;
}

bool ScriptedBackend::wait_for_press(std::optional<double> limit_s) {
  // A pause that a key ends early is no key wait: the replay with the keys up to there would
  // let it run out.
  if (limit_s) return replay_.wait_for_press(limit_s);
  return seen("read", [&] { return replay_.wait_for_press(limit_s); });
}

void ScriptedBackend::poll() {
  // The lambda returns a value only because seen stores the call's result, which cannot be void.
  seen("poll", [&] {
    replay_.poll();
    return true;
  });
}

void ScriptedBackend::tone(float frequency_hz, float duration_ticks) {
  replay_.tone(frequency_hz, duration_ticks);
  // The replay gets every tone at full length, whereas the browser gets only positive ones, cut to
  // 60 seconds.
  if (frequency_hz > 0 && duration_ticks > 0) {
    browser::tone(static_cast<double>(frequency_hz),
                  std::min(60.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond));
  }
}

void ScriptedBackend::tell(const std::string& message) {
  replay_.tell(message);
  browser::tell(message);
}

void ScriptedBackend::show_input_cursor(std::optional<InputCursor> cursor) {
  replay_.show_input_cursor(cursor);
}

}  // namespace kovir
