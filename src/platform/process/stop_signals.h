#pragma once
// SIGHUP (the terminal it was started from closed), SIGINT and SIGTERM end the program at any
// moment, with status 128 + the signal, as a program ended by it would: at once while the
// program starts (there is nothing to keep yet, and a display that never answers must not hold
// it), and once the window listens, through its wait, so that the program unwinds (a printout's
// temporary file removed, the files closed).
// While a file is being made (StopSignalsHeld), a signal waits until it is whole or removed, so
// that no temporary file and no file cut short is left behind.
// A stop signal that was ignored when the program started (nohup) stays ignored.
// SIGXFSZ (a file-size limit) is ignored: a write beyond the limit fails as on a full disk.

#include <optional>

namespace kovir {

// A write beyond a file-size limit fails (EFBIG) instead of ending the program.
void ignore_file_size_signal();

// Called first in the main of each front door (SIGXFSZ ignored too): from here on either signal
// ends the program at once, or once the files being made are whole.
void install_stop_signals();

// From here on a signal is kept for the window's wait rather than ending the program at once.
// Returns a descriptor that becomes readable when one has come.
int listen_for_stop_signals();

// The signal that came since the window listened, if any.
std::optional<int> stop_signal_taken();

// While one lives, on any thread, a stop signal that comes does not end the program: once the
// last one goes, the program ends as the signal would have ended it. The window, which takes its
// signals through its wait, goes on as it does. Made around the writing and naming of a file.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

// The exit status for a program ended by `signal`.
inline int status_of_signal(int signal) {
  return 128 + signal;
}

}  // namespace kovir
