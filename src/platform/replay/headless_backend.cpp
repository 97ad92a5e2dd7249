/*
 * Plays a key script against the program without a window. The constructor splits the script into
 * one queue of keys and waits and another of clock values, and the backend calls then use up both.
 * Virtual time moves only through advance(), which also shortens a wait at the head of the script,
 * while wait_outside() goes by real time. Every ending is a thrown ProgramEnd. attach() must come
 * before the first key is pressed, since press_next() uses the keyboard it sets.
 */
#include "platform/replay/headless_backend.h"

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "shell/program_end.h"

namespace kovir {

namespace {
std::size_t keys_left_in(const std::deque<ScriptStep>& steps) {
  return static_cast<std::size_t>(
      std::count_if(steps.begin(), steps.end(), [](const ScriptStep& s) { return s.is_key(); }));
}
}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> script, double clock_start_s,
                                 double outside_limit_s)
    : clock_base_s_(clock_start_s), outside_limit_s_(outside_limit_s) {
  for (const ScriptStep& step : script) {
    if (step.is_clock()) {
      // Waits are not counted: after one key and a wait, keys_before is 1, so the value is due
      // once one key is pressed.
      clock_values_.push_back({keys_left_in(script_), step.clock_s});
    } else {
      script_.push_back(step);
    }
  }
}

void HeadlessBackend::set_clock(double seconds) {
  clock_base_s_ = seconds;
  clock_base_elapsed_s_ = elapsed_s_;
}

// The next script key goes into the buffer; clock values meant for reads before it that none
// took set the time of day now.
void HeadlessBackend::press_next() {
  keys_->press(script_.front().key);
  outside_since_.reset();
  script_.pop_front();
  ++keys_pressed_;
  // A value with keys_before 1 is overdue at the second key (1 < 2); one equal to the new count
  // stays for clock_s().
  while (!clock_values_.empty() && clock_values_.front().keys_before < keys_pressed_) {
    set_clock(clock_values_.front().seconds);
    clock_values_.pop_front();
  }
}

bool HeadlessBackend::script_goes_on() {
  if (!script_done_) return false;
  const std::optional<Key> key = script_done_();
  if (!key) return false;
  ScriptStep step;
  step.key = *key;
  script_.push_back(step);
  return true;
}

std::size_t HeadlessBackend::keys_left() const {
  return keys_left_in(script_);
}

void HeadlessBackend::advance(double seconds) {
  elapsed_s_ += seconds;
  if (elapsed_s_ > kReplayLimitSeconds) {
    time_limit_reached_ = true;
    throw ProgramEnd{EndReason::ScriptDone};
  }
  // Time spent in frames, tones or polls counts towards a scripted wait: a 0.5 s tone leaves 1.5 s
  // of a 2 s wait.
  while (seconds > 0 && !script_.empty() && script_.front().is_wait()) {
    const double used = std::min(seconds, script_.front().wait_s);
    script_.front().wait_s -= used;
    seconds -= used;
    // Repeated subtraction can leave a rounding remainder, which must not count as a wait.
    if (script_.front().wait_s <= 1e-12) script_.pop_front();
  }
}

bool HeadlessBackend::wait_for_press(std::optional<double> limit_s) {
  if (!limit_s && key_wait_) key_wait_();
  double left = limit_s.value_or(0);
  while (true) {
    if (script_.empty() && !limit_s && script_goes_on()) continue;
    if (script_.empty()) {
      // Adds up over all pauses after the script's end and is never reset.
      idle_s_ += left;
      if (!limit_s || idle_s_ > kIdleLimitSeconds) throw ProgramEnd{EndReason::ScriptDone};
      advance(left);
      return false;
    }
    ScriptStep& step = script_.front();
    if (step.is_wait()) {
      if (limit_s && left < step.wait_s) {
        advance(left);
        return false;
      }
      // Taken off before advance(), which may pop the step that `step` refers to. With a 2 s limit
      // and a 0.5 s wait, 1.5 s are left for what follows.
      if (limit_s) left -= step.wait_s;
      advance(step.wait_s);
      continue;
    }
    press_next();
    return true;
  }
}

void HeadlessBackend::poll() {
  if (script_.empty() && !script_goes_on()) throw ProgramEnd{EndReason::ScriptDone};
  if (script_.front().is_wait()) {
    advance(0.001);  // a poll loop still moves virtual time on
    return;
  }
  press_next();
}

void HeadlessBackend::before_retry() {
  // Counts keys only, so a trailing wait does not put off the limit.
  if (keys_left() != 0) {
    retrying_since_s_.reset();
    return;
  }
  if (!retrying_since_s_) retrying_since_s_ = elapsed_s_;
  if (elapsed_s_ - *retrying_since_s_ >= kRetryLimitSeconds) {
    throw ProgramEnd{EndReason::ScriptDone};
  }
}

void HeadlessBackend::wait_outside(double limit_s) {
  // Measured on the real clock from the first such wait: the work waited on and the thread's
  // turns take real time too.
  const auto now = std::chrono::steady_clock::now();
  if (!outside_since_) outside_since_ = now;
  const double waited_s = std::chrono::duration<double>(now - *outside_since_).count();
  if (waited_s >= outside_limit_s_) throw ProgramEnd{EndReason::ScriptDone};
  const double slice = std::clamp(std::min(limit_s, outside_limit_s_ - waited_s), 0.0, 0.05);
  std::this_thread::sleep_for(std::chrono::duration<double>(slice));
}

void HeadlessBackend::frame_done() {
  // Called before advance(), which may throw, so the last frame is still seen.
  if (on_frame_) on_frame_();
  advance(kFrameSeconds);
}

void HeadlessBackend::tell(const std::string& message) {
  told_.push_back(message);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void HeadlessBackend::tone(float frequency_hz, float duration_ticks) {
  tones_.push_back({frequency_hz, duration_ticks});
  advance(std::max(0.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond));
}

double HeadlessBackend::clock_s() {
  // One value per read: two in a row serve two successive reads.
  if (!clock_values_.empty() && clock_values_.front().keys_before == keys_pressed_) {
    set_clock(clock_values_.front().seconds);
    clock_values_.pop_front();
  }
  // Wraps at midnight: 86399 plus 2 s gives 1.
  return std::fmod(clock_base_s_ + (elapsed_s_ - clock_base_elapsed_s_), 86400.0);
}

}  // namespace kovir
