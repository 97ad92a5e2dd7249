#pragma once
// The window's keyboard for `--keys-file` and `--record`: a saved key script is typed into the
// program first, as fast as the program reads it (its waits pass at once, and so do the frames
// of an animation while it is typed; its clock values are what the program reads before the next
// key), or at the real pace (its waits and frames take their time in the window); then the
// user's keys follow. The program gets at
// most one key a call, as on the replay, so that a recording of the keys it got, call by call,
// plays back to the same run.

#include <deque>
#include <optional>
#include <vector>

#include "platform/replay/key_recording.h"
#include "platform/replay/key_script.h"
#include "shell/backend.h"
#include "shell/keyboard.h"

namespace kovir {

class RecordingBackend final : public Backend {
 public:
  // `recording` may be null (no recording); both must outlive this backend.
  RecordingBackend(Backend& window, std::vector<ScriptStep> typed_first, KeyRecording* recording,
                   bool real_pace = false);

  void attach(const Page& page, Keyboard& keys) override;
  bool wait_for_press(std::optional<double> limit_s) override;
  void poll() override;
  // The window takes in the user's keys meanwhile; they reach the program at its next wait or
  // poll, one a call, as a replay presses no key here either.
  void wait_outside(double limit_s) override { window_.wait_outside(limit_s); }
  void outside_done() override { window_.outside_done(); }
  void before_retry() override { window_.before_retry(); }
  void tell(const std::string& message) override { window_.tell(message); }
  void frame_done() override;
  void tone(float frequency_hz, float duration_ticks) override;
  double clock_s() override;
  void show_input_cursor(std::optional<InputCursor> cursor) override {
    window_.show_input_cursor(cursor);
  }

 private:
  // Virtual time of the typed script passes: its waits at the front are used up.
  void pass(double seconds);
  // A wait of the typed script: at the real pace it also passes on the window's clock.
  void pass_wait(double seconds);
  bool typing() const { return !script_.empty(); }
  // The user's keys that the window took in wait here, one for each call of the program.
  void take_in_window_keys();
  void give(Key key);
  // Gives the program the script's next key (at the front).
  Key type_next_key();

  Backend& window_;
  KeyRecording* recording_ = nullptr;
  bool real_pace_ = false;
  std::deque<ScriptStep> script_;  // keys and waits still to type
  struct ClockValue {
    std::size_t keys_before = 0;
    double seconds = 0;
  };
  std::deque<ClockValue> clock_values_;
  std::size_t keys_typed_ = 0;
  Keyboard window_keys_;       // where the window presses the user's keys
  std::deque<Key> user_keys_;  // taken in from there, not yet given to the program
  Keyboard* program_keys_ = nullptr;
};

}  // namespace kovir
