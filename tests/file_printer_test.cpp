#include "platform/printing/file_printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/replay/headless_backend.h"
#include "platform/replay/key_script.h"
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
  HeadlessBackend backend({}, 0);
  FilePrinter printer(file.path(), backend);
  printer.write("A ");
  FileSizeLimit disk;
  disk.set(4);  // "A " and half of the small square's three bytes
  bool failed = false;
  try {
    printer.write("\xFE ");
  } catch (const PrinterFault& fault) {
    failed = fault.kind == PrinterFaultKind::Other;
    EXPECT_EQ(fault.reason, "printer file:" + file.path() + ": cannot write: File too large");
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(file_text(file.path()), "A ");  // nothing of the piece that failed
  disk.lift();
  printer.write("\xFE ");
  printer.end_job();
  EXPECT_EQ(file_text(file.path()), "A ■ ");
}

TEST(FilePrinter, AFileThatCannotBeOpenedIsNotReadyForTheWholeJob) {
  HeadlessBackend backend({}, 0);
  FilePrinter printer("/nonexistent-folder/printout.txt", backend);
  for (int piece = 0; piece < 3; ++piece) {
    try {
      printer.write("A ");
      ADD_FAILURE() << "piece " << piece << " was taken";
    } catch (const PrinterFault& fault) {
      EXPECT_EQ(fault.kind, PrinterFaultKind::NotReady);
      if (piece == 0) {
        EXPECT_EQ(fault.reason,
                  "printer file:/nonexistent-folder/printout.txt: cannot open "
                  "/nonexistent-folder/printout.txt: No such file or directory");
      }
    }
  }
  EXPECT_NO_THROW(printer.end_job());
}

// A pipe that no program reads never holds the program: the printout is not ready at once.
TEST(FilePrinter, APipeWithNoReaderIsNotReadyAtOnce) {
  const TempFile file;
  unlink(file.path().c_str());
  ASSERT_EQ(mkfifo(file.path().c_str(), 0600), 0);
  HeadlessBackend backend({}, 0);
  FilePrinter printer(file.path(), backend);
  try {
    printer.write("A ");
    ADD_FAILURE() << "a pipe with no reader took the piece";
  } catch (const PrinterFault& fault) {
    EXPECT_EQ(fault.kind, PrinterFaultKind::NotReady);
    EXPECT_NE(fault.reason.find("a pipe that no program reads"), std::string::npos) << fault.reason;
  }
}

// A printer that never takes a piece: the error flashes (one frame, then the blanks) and the
// step is tried again half a second later (each wait takes the next key of the script in); once
// the script is used up, a minute of retrying ends the replay instead of its idle hour. The
// reason is told once, not at every retry.
TEST(FilePrinter, AFullDeviceGoesThroughRecoveryAndTheReplayEndsWhenNoKeyIsLeft) {
  struct Case {
    const char* script;
    int tries;
  };
  for (const auto& [script, expected_tries] : {Case{"", 118}, Case{"abc", 120}}) {
    HeadlessBackend backend(parse_key_script(script), 0);
    FilePrinter printer("/dev/full", backend);
    Session session(backend, printer);
    int tries = 0;
    int frames_with_message = 0;
    int frames = 0;
    backend.on_frame([&] {
      ++frames;
      const testing::ScreenReader screen(session.machine().page());
      if (screen.text(23, 9, 27) == "ERROR ! - TURN OFF THE PC !" &&
          screen.glyph_colour(23, 9) == 14) {
        ++frames_with_message;
      }
    });
    const EndReason end = session.run([&](Machine& m) {
      printer_step(m, [&] {
        ++tries;
        m.line_printer().item("A ", false);
      });
    });
    EXPECT_EQ(end, EndReason::ScriptDone) << script;
    EXPECT_EQ(tries, expected_tries) << script;
    EXPECT_LT(backend.clock_s(), 70) << script;
    EXPECT_EQ(frames_with_message, expected_tries) << script;  // a flash at every failure
    EXPECT_EQ(frames, expected_tries) << script;
    // Between the flashes the message is covered: the screen shows the blanks.
    EXPECT_EQ(testing::ScreenReader(session.machine().page()).text(23, 9, 29),
              std::string(29, ' '));
    EXPECT_EQ(
        backend.told(),
        std::vector<std::string>{"printer file:/dev/full: cannot write: No space left on device"})
        << script;
  }
}

}  // namespace
}  // namespace kovir
