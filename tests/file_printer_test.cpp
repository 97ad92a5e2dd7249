#include "platform/file_printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "shell/error_recovery.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/kovir-printer-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file size limit of this process, for a disk that fills and frees again.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending us
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  void set(rlim_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(FilePrinter, APieceThatDoesNotFitLeavesNothingAndGoesInWholeWhenTriedAgain) {
  const TempFile file;
  FilePrinter printer(file.path());
  printer.write("A ");
  FileSizeLimit disk;
  disk.set(4);  // "A " and half of the small square's three bytes
  bool failed = false;
  try {
    printer.write("\xFE ");
  } catch (const PrinterFault& fault) {
    failed = fault.kind == PrinterFaultKind::Other;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(file_text(file.path()), "A ");  // nothing of the piece that failed
  disk.lift();
  printer.write("\xFE ");
  printer.end_job();
  EXPECT_EQ(file_text(file.path()), "A ■ ");
}

TEST(FilePrinter, AFileThatCannotBeOpenedIsNotReadyForTheWholeJob) {
  FilePrinter printer("/nonexistent-folder/printout.txt");
  for (int piece = 0; piece < 3; ++piece) {
    try {
      printer.write("A ");
      ADD_FAILURE() << "piece " << piece << " was taken";
    } catch (const PrinterFault& fault) {
      EXPECT_EQ(fault.kind, PrinterFaultKind::NotReady);
    }
  }
  EXPECT_NO_THROW(printer.end_job());
}

// A printer that never takes a piece: the error flashes every half second and the step is tried
// again (each flash takes the next key of the script in); once the script is used up, a minute
// of retrying ends the replay instead of its idle hour, with the message on the screen.
TEST(FilePrinter, AFullDeviceGoesThroughRecoveryAndTheReplayEndsWhenNoKeyIsLeft) {
  struct Case {
    const char* script;
    int tries;
  };
  for (const auto& [script, expected_tries] : {Case{"", 121}, Case{"abc", 123}}) {
    FilePrinter printer("/dev/full");
    int tries = 0;
    testing::ReplaySession session(
        script,
        [&](Machine& m) {
          printer_step(m, [&] {
            ++tries;
            m.line_printer().item("A ", false);
          });
        },
        0, &printer);
    EXPECT_EQ(session.end(), EndReason::ScriptDone) << script;
    EXPECT_EQ(tries, expected_tries) << script;
    EXPECT_LT(session.backend().clock_s(), 70) << script;
    EXPECT_EQ(session.text(23, 9, 27), "ERROR ! - TURN OFF THE PC !") << script;
  }
}

}  // namespace
}  // namespace kovir
