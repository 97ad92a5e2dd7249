#include "platform/key_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/key_script.h"
#include "shell/backend.h"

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
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
}  // namespace

KeyScriptFile::KeyScriptFile(const std::string& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw RecordingError(errno == EEXIST ? path + " exists already: a recording needs a new file"
                                         : "cannot create " + path + ": " + std::strerror(errno));
  }
  file_.reset(::fdopen(fd, "w"));
  if (!file_) {
    ::close(fd);
    throw RecordingError("cannot create " + path);
  }
}

void KeyScriptFile::write(const std::string& text, bool keep) {
  // A failed write loses no key the program has: the run goes on without its recording.
  if (!file_) return;
  if (std::fputs(text.c_str(), file_.get()) < 0 || (keep && std::fflush(file_.get()) != 0)) {
    std::fprintf(stderr, "kovir: the recording %s cannot be written; it stops here\n",
                 path_.c_str());
    file_.reset();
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
