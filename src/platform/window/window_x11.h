#pragma once
// What the window needs of X itself, beside SDL: a display that answers in time, and errors of
// X requests that never end the program.

#include <optional>
#include <string>

namespace kovir {

// Asks the X server named by `display` (a DISPLAY value) to begin a connection and waits at most
// limit_s seconds for the first byte of its answer (any answer: a refusal still tells that the
// server is there). The connection is kept until this check ends: a server that resets when its
// last client leaves (Xvfb by default) would otherwise reset just as the window connects.
class DisplayCheck {
 public:
  DisplayCheck(const std::string& display, double limit_s);
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // Why the window cannot be had ("cannot open a window: no answer from DISPLAY=…"), or nothing
  // when the server answered or the form of the name is not one this check knows (the display is
  // then left to Xlib, which tells its own failures at once).
  const std::optional<std::string>& silence() const { return silence_; }

 private:
  int kept_fd_ = -1;
  std::optional<std::string> silence_;
};

// Installs the program's handler of X protocol errors, before the video starts (SDL keeps the
// handler it finds and hands errors on to it). An error on a window or drawable that no longer
// exists (a request that crossed the window's end, such as a wake-up message sent on SDL's second
// connection as the window closes) is told once on stderr and the program goes on; any other
// error is told and handed to Xlib's own handler.
void install_x_error_handler();

}  // namespace kovir
