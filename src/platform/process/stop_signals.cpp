#include "platform/process/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace kovir {

namespace {
std::atomic<bool> listening{false};
std::atomic<int> taken{0};
std::atomic<int> holds{0};  // StopSignalsHeld alive
int pipe_ends[2] = {-1, -1};

// The signal is kept before the holds are looked at, and a hold that goes looks at the signal
// after it has gone: so either the handler sees no hold and ends, or the last hold sees the
// signal and ends.
extern "C" void on_stop_signal(int signal) {
  int expected = 0;
  taken.compare_exchange_strong(expected, signal);
  if (!listening.load()) {
    if (holds.load() == 0) ::_exit(status_of_signal(taken.load()));
    return;
  }
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
  errno = saved;
}

// A signal the program was started with ignored (nohup's SIGHUP, SIGINT of a job a script put in
// the background) stays ignored, as the one who started it asked.
void handle(int signal) {
  struct sigaction before {};
  if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}
}  // namespace

void ignore_file_size_signal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void install_stop_signals() {
  ignore_file_size_signal();
  handle(SIGHUP);
  handle(SIGINT);
  handle(SIGTERM);
}

int listen_for_stop_signals() {
  if (pipe_ends[0] < 0 && ::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return -1;  // no pipe: a signal still ends the program at once
  }
  // Set once the pipe exists, because the handler then writes to it.
  listening.store(true);
  return pipe_ends[0];
}

StopSignalsHeld::StopSignalsHeld() {
  holds.fetch_add(1);
}

StopSignalsHeld::~StopSignalsHeld() {
  if (holds.fetch_sub(1) == 1 && !listening.load()) {
    if (const int signal = taken.load(); signal != 0) ::_exit(status_of_signal(signal));
  }
}

std::optional<int> stop_signal_taken() {
  const int signal = taken.load();
  if (signal == 0) return std::nullopt;
  return signal;
}

}  // namespace kovir
