#include "platform/replay/recording_backend.h"

#include <algorithm>
#include <cmath>

namespace kovir {

namespace {
// The replay's virtual time for a frame and for a poll that finds a wait.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kPollSeconds = 0.001;
}  // namespace

RecordingBackend::RecordingBackend(Backend& window, std::vector<ScriptStep> typed_first,
                                   KeyRecording* recording, bool real_pace)
    : window_(window), recording_(recording), real_pace_(real_pace) {
  std::size_t keys = 0;
  for (const ScriptStep& step : typed_first) {
    if (step.is_clock()) {
      clock_values_.push_back({keys, step.clock_s});
    } else {
      script_.push_back(step);
      if (step.is_key()) ++keys;
    }
  }
}

void RecordingBackend::attach(const Page& page, Keyboard& keys) {
  program_keys_ = &keys;
  window_.attach(page, window_keys_);
}

void RecordingBackend::pass(double seconds) {
  while (seconds > 0 && !script_.empty() && script_.front().is_wait()) {
    const double used = std::min(seconds, script_.front().wait_s);
    script_.front().wait_s -= used;
    seconds -= used;
    if (script_.front().wait_s <= 1e-12) script_.pop_front();
  }
}

void RecordingBackend::pass_wait(double seconds) {
  if (real_pace_) {
    // The window's clock tells the time that passed: a key the user presses meanwhile ends one
    // wait of the window, and waits its turn behind the script.
    const double start_s = window_.clock_s();
    while (true) {
      const double waited_s = std::fmod(window_.clock_s() - start_s + 86400.0, 86400.0);
      if (waited_s >= seconds) break;
      take_in_window_keys();
      window_.wait_for_press(seconds - waited_s);
    }
  }
  pass(seconds);
}

void RecordingBackend::take_in_window_keys() {
  while (const auto key = window_keys_.take()) user_keys_.push_back(*key);
}

void RecordingBackend::give(Key key) {
  program_keys_->press(key);
}

bool RecordingBackend::wait_for_press(std::optional<double> limit_s) {
  double left = limit_s.value_or(0);
  if (typing()) {
    while (typing()) {
      ScriptStep& step = script_.front();
      if (step.is_wait()) {
        if (limit_s && left < step.wait_s) {
          pass_wait(left);
          if (recording_) recording_->waited(limit_s, std::nullopt);
          return false;
        }
        const double wait_s = step.wait_s;
        if (limit_s) left -= wait_s;
        pass_wait(wait_s);
        continue;
      }
      const Key key = type_next_key();
      if (recording_) recording_->waited(limit_s, key);
      return true;
    }
  }
  // The rest of the limit (when the script ended in a wait) is the user's.
  const std::optional<double> user_limit_s = limit_s ? std::optional(left) : std::nullopt;
  take_in_window_keys();
  while (user_keys_.empty()) {
    const bool pressed = window_.wait_for_press(user_limit_s);
    take_in_window_keys();
    if (!pressed && user_limit_s && user_keys_.empty()) {
      if (recording_) recording_->waited(limit_s, std::nullopt);
      return false;
    }
  }
  const Key key = user_keys_.front();
  user_keys_.pop_front();
  give(key);
  if (recording_) recording_->waited(limit_s, key);
  return true;
}

Key RecordingBackend::type_next_key() {
  const Key key = script_.front().key;
  script_.pop_front();
  ++keys_typed_;
  // Clock values meant for reads before this key that none made are of no more use.
  while (!clock_values_.empty() && clock_values_.front().keys_before < keys_typed_) {
    clock_values_.pop_front();
  }
  give(key);
  return key;
}

void RecordingBackend::poll() {
  if (typing() && script_.front().is_wait()) {
    pass(kPollSeconds);
    if (recording_) recording_->polled(std::nullopt);
    return;
  }
  if (typing()) {
    const Key key = type_next_key();
    if (recording_) recording_->polled(key);
    return;
  }
  take_in_window_keys();
  if (user_keys_.empty()) {
    window_.poll();
    take_in_window_keys();
  }
  if (user_keys_.empty()) {
    if (recording_) recording_->polled(std::nullopt);
    return;
  }
  const Key key = user_keys_.front();
  user_keys_.pop_front();
  give(key);
  if (recording_) recording_->polled(key);
}

void RecordingBackend::frame_done() {
  const bool typed = typing();
  pass(kFrameSeconds);
  if (typed && !real_pace_) {
    // No pace to keep: the window only takes in its events (its close button among them).
    take_in_window_keys();
    window_.poll();
  } else {
    window_.frame_done();
  }
  if (recording_) recording_->frame_done();
}

void RecordingBackend::tone(float frequency_hz, float duration_ticks) {
  pass(std::max(0.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond));
  window_.tone(frequency_hz, duration_ticks);
  if (recording_) recording_->tone(duration_ticks);
}

double RecordingBackend::clock_s() {
  double seconds = 0;
  if (!clock_values_.empty() && clock_values_.front().keys_before == keys_typed_) {
    seconds = clock_values_.front().seconds;
    clock_values_.pop_front();
  } else {
    seconds = window_.clock_s();
  }
  if (recording_) recording_->clock_read(seconds);
  return seconds;
}

}  // namespace kovir
