#pragma once
// A recording of the keys the user presses, written as a key script that kovir-replay plays
// back to the same run. Besides the keys it keeps the clock values the program read (where it
// seeds its random numbers) and, as {wait S}, the waits that ran out with no key: the replay
// then lets the same pauses run out and presses each key at the same call as the window did.
//
// The replay's virtual time passes 1/60 s a frame, a tone's length, a pause's limit when it
// runs out and 1/1000 s a poll that finds a wait; a wait between two keys is as long as that
// time from the key before to the last call that found no key, and shorter than the time to the
// call that took the next key.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/appending_file.h"
#include "shell/key.h"

namespace kovir {

struct RecordingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the recorded text goes.
class KeyScriptSink {
 public:
  virtual ~KeyScriptSink() = default;
  // Some script text; `keep` asks that it be kept at once (a key).
  virtual void write(const std::string& text, bool keep) = 0;
};

// A file created for the recording (an existing file is never overwritten), written at every
// key. Each key goes in whole or not at all: when the file takes no more (a full disk), what went
// in of the last key is cut off, the recording stops there and stays playable up to its last
// whole key, and the user is told once.
class KeyScriptFile final : public KeyScriptSink {
 public:
  // Throws RecordingError when the file exists or cannot be created.
  explicit KeyScriptFile(const std::string& path);
  ~KeyScriptFile() override;
  void write(const std::string& text, bool keep) override;
  // Who tells the user that the recording stopped (by default a line on stderr).
  void on_stop(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  bool stopped() const { return !file_; }

 private:
  std::string path_;
  std::unique_ptr<AppendingFile> file_;
  std::function<void(const std::string&)> tell_;
};

class KeyRecording {
 public:
  explicit KeyRecording(KeyScriptSink& sink) : sink_(sink) {}

  // A wait for a key press (limit_s: a pause; none: a read) and the key it brought, if any.
  void waited(std::optional<double> limit_s, std::optional<Key> key);
  // A poll and the key it brought, if any.
  void polled(std::optional<Key> key);
  void frame_done();
  void tone(float duration_ticks);
  // The program read the clock.
  void clock_read(double seconds_since_midnight);

 private:
  // A call brought a key; `later_limit_s` is how much more virtual time the replay may let pass
  // before that call would have to take the key (none: any).
  void key(Key key, std::optional<double> later_limit_s);

  KeyScriptSink& sink_;
  double since_key_s_ = 0;             // the replay's virtual time since the last key
  std::optional<double> must_last_s_;  // a wait must last longer than this, if set
};

}  // namespace kovir
