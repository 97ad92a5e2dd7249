#include "platform/replay/key_recording.h"

#include <errno.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/replay/key_script.h"
#include "shell/backend.h"
#include "shell/numbers.h"

namespace kovir {

namespace {
// The replay's virtual time for the calls that take some (as its headless backend counts it).
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kPollSeconds = 0.001;
// How much longer than needed a wait before a key with no time limit is written.
constexpr double kWaitMarginSeconds = 0.001;

std::string seconds_text(double seconds, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The shortest text that reads back as exactly the same number, so that the replay seeds its
// random numbers with the very value the window read.
std::string exact_text(double value) {
  return shortest_decimal_text(value);
}
}  // namespace

KeyScriptFile::KeyScriptFile(const std::string& path) : path_(path) {
  try {
    file_ = std::make_unique<AppendingFile>(path, AppendingFile::Mode::CreateNew);
  } catch (const std::runtime_error& e) {
    const std::string why = e.what();
    throw RecordingError(why == path + " exists already"
                             ? path + " exists already: a recording needs a new file"
                             : why);
  }
}

KeyScriptFile::~KeyScriptFile() = default;

void KeyScriptFile::write(const std::string& text, bool) {
  // Each piece is written as it comes (the file keeps no buffer), so every key is kept at once.
  // A failed write loses no key the program has: the run goes on without its recording.
  if (!file_ || file_->append(text)) return;
  const std::string message = "the recording " + path_ + " cannot be written (" + file_->why() +
                              "); it stops after its last whole key";
  file_.reset();
  if (tell_) {
    tell_(message);
  } else {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  }
}

void KeyRecording::waited(std::optional<double> limit_s, std::optional<Key> k) {
  if (k) {
    key(*k, limit_s);
    return;
  }
  if (!limit_s) return;  // a read that found nothing is asked again, as the replay would
  since_key_s_ += std::max(0.0, *limit_s);
  must_last_s_ = since_key_s_;
}

void KeyRecording::polled(std::optional<Key> k) {
  if (k) {
    key(*k, 0.0);
    return;
  }
  must_last_s_ = since_key_s_;
  since_key_s_ += kPollSeconds;
}

void KeyRecording::frame_done() {
  since_key_s_ += kFrameSeconds;
}

void KeyRecording::tone(float duration_ticks) {
  since_key_s_ += std::max(0.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond);
}

void KeyRecording::clock_read(double seconds_since_midnight) {
  sink_.write("{clock " + exact_text(seconds_since_midnight) + "}", true);
}

void KeyRecording::key(Key k, std::optional<double> later_limit_s) {
  std::string text;
  if (must_last_s_) {
    const double shortest = *must_last_s_;
    double wait_s = shortest + kWaitMarginSeconds;
    if (later_limit_s) {
      // Halfway between the last call that found no key and the one that took this key.
      const double longest = since_key_s_ + *later_limit_s;
      wait_s = longest > shortest ? (shortest + longest) / 2 : longest;
    }
    text += "{wait " + seconds_text(wait_s, 6) + "}";
  }
  text += key_script_text(k);
  if (k.is(kEnter)) text += '\n';
  sink_.write(text, true);
  since_key_s_ = 0;
  must_last_s_.reset();
}

}  // namespace kovir
