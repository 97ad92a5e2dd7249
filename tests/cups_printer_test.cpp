#include "platform/printing/cups_printer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/replay/headless_backend.h"

namespace kovir {
namespace {

using Clock = std::chrono::steady_clock;

// A print server that takes connections and never answers: a socket that listens and nothing
// more. CUPS_SERVER points at it while it lives.
class SilentServer {
 public:
  SilentServer() {
    path_ = "/tmp/kovir-silent-" + std::to_string(::getpid()) + ".sock";
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    const bool listening =
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 16) == 0;
    EXPECT_TRUE(listening) << path_;
    ::setenv("CUPS_SERVER", path_.c_str(), 1);
  }
  ~SilentServer() {
    ::unsetenv("CUPS_SERVER");
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

 private:
  std::string path_;
  int fd_ = -1;
};

PrinterFaultKind fault_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const PrinterFault& fault) {
    return fault.kind;
  }
  ADD_FAILURE() << "no fault";
  return PrinterFaultKind::Other;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first piece finds a silent server not ready within a few seconds; the rest of that
// printout is refused at once, without asking the server again, and its end prints nothing.
TEST(CupsPrinter, ASilentServerIsNotReadyInBoundedTimeAndTheRestOfThePrintoutIsRefusedAtOnce) {
  const SilentServer server;
  HeadlessBackend backend({}, 0);
  CupsPrinter printer("kovir-test", backend);
  const auto start = Clock::now();
  EXPECT_EQ(fault_of([&] { printer.write("A "); }), PrinterFaultKind::NotReady);
  const double first_s = seconds_since(start);
  EXPECT_GT(first_s, 1.0);  // it did wait for an answer
  EXPECT_LT(first_s, 6.0);
  const auto rest = Clock::now();
  for (int piece = 0; piece < 100; ++piece) {
    EXPECT_EQ(fault_of([&] { printer.write("."); }), PrinterFaultKind::NotReady);
  }
  EXPECT_NO_THROW(printer.end_job());
  EXPECT_LT(seconds_since(rest), 0.5);
}

}  // namespace
}  // namespace kovir
