#pragma once
// The backend of kovir-replay and the screen tests: keys come from a script, time is virtual.
// Whenever the program waits for, reads or polls a key and the buffer has nothing that call can
// use, the next script key is pressed. When the script has run out, a wait with no time limit
// or a poll ends the replay (ProgramEnd with ScriptDone); a pause simply runs out. A {clock S}
// of the script is taken by the first clock read before the script's next key is pressed (or,
// with no read, sets the time of day as that key is pressed); time goes on from there.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/replay/key_script.h"
#include "shell/backend.h"

namespace kovir {

struct ToneRecord {
  float frequency_hz = 0;
  float duration_ticks = 0;
};

class HeadlessBackend final : public Backend {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  // With the script used up, pauses run out; after this much virtual time of them the replay
  // ends as if the program waited for a key, so that no replay runs for ever.
  static constexpr double kIdleLimitSeconds = 3600.0;
  // How long a failing printer is tried again, with the script used up, before the replay ends.
  static constexpr double kRetryLimitSeconds = 60.0;
  // No replay lasts longer than this much virtual time: past it the replay is stopped (ProgramEnd
  // with ScriptDone, and time_limit_reached() tells it from a script that ran out). Each virtual
  // second costs at most the 60 frames of an animation, so this bounds the real work too.
  static constexpr double kReplayLimitSeconds = 2 * 86400.0;
  static constexpr double kOutsideLimitSeconds = 10.0;

  HeadlessBackend(std::vector<ScriptStep> script, double clock_start_s,
                  double outside_limit_s = kOutsideLimitSeconds);

  void attach(const Page&, Keyboard& keys) override { keys_ = &keys; }
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  // Real time passes outside a replay (a print server answering on another thread), but nothing
  // comes in from there: sleeps at most 50 ms of real time. After `outside_limit_s` (real time,
  // from the first such wait) of such waits with no script key pressed and no printing step
  // carried out (outside_done), the replay ends (ScriptDone), so that a print server that never
  // answers, or fails every retry, cannot hold a replay for ever; a printout of many pieces, each
  // of which was printed, goes on however long they take together.
  void wait_outside(double limit_s) override;
  void outside_done() override { outside_since_.reset(); }
  // Ends the replay after a minute of retries with no script key left.
  void before_retry() override;
  void frame_done() override;
  // Written on stderr after the program's name, and kept (told()).
  void tell(const std::string& message) override;
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override;
  void show_input_cursor(std::optional<InputCursor> cursor) override { cursor_ = cursor; }

  // `hook` is called whenever the program begins to wait for a key with no time limit, before
  // the script's next key is pressed (or the replay ends): the page then stands as the user sees
  // it while the program waits. What it throws ends the replay.
  void on_key_wait(std::function<void()> hook) { key_wait_ = std::move(hook); }
  // Once the script has run out, `next` is asked for a key whenever the program waits with no
  // time limit or polls: the key it gives is pressed as a script key would be; none ends the
  // replay as before. It must give none sooner or later, or the replay runs to its time limit.
  void on_script_done(std::function<std::optional<Key>()> next) { script_done_ = std::move(next); }

  const std::vector<ToneRecord>& tones() const { return tones_; }
  const std::vector<std::string>& told() const { return told_; }
  // Called at each frame the program completes, with the page as that frame shows it.
  void on_frame(std::function<void()> seen) { on_frame_ = std::move(seen); }
  std::size_t keys_left() const;
  double elapsed_s() const { return elapsed_s_; }
  bool time_limit_reached() const { return time_limit_reached_; }
  // Where line input last showed its cursor; nullopt while no reply is being read.
  const std::optional<InputCursor>& input_cursor() const { return cursor_; }

 private:
  void advance(double seconds);
  void press_next();
  // Puts the key `script_done_` gives, if any, at the end of the used-up script.
  bool script_goes_on();
  void set_clock(double seconds);

  // Keys and waits; the clock values stand apart, each with the number of script keys before it.
  struct ClockValue {
    std::size_t keys_before = 0;
    double seconds = 0;
  };
  std::deque<ScriptStep> script_;
  std::deque<ClockValue> clock_values_;
  std::size_t keys_pressed_ = 0;
  double clock_base_s_ = 0;  // the time of day at elapsed_s_ == clock_base_elapsed_s_
  double clock_base_elapsed_s_ = 0;
  double elapsed_s_ = 0;
  double idle_s_ = 0;
  bool time_limit_reached_ = false;
  // When the program began to wait outside with no script key pressed since.
  std::optional<std::chrono::steady_clock::time_point> outside_since_;
  double outside_limit_s_ = kOutsideLimitSeconds;
  std::optional<double> retrying_since_s_;  // virtual time of the first retry with no key left
  Keyboard* keys_ = nullptr;
  std::vector<ToneRecord> tones_;
  std::vector<std::string> told_;
  std::function<void()> on_frame_;
  std::optional<InputCursor> cursor_;
  std::function<void()> key_wait_;
  std::function<std::optional<Key>()> script_done_;
};

}  // namespace kovir
