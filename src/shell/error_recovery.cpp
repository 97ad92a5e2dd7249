#include "shell/error_recovery.h"

#include <string>

#include "shell/printer.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr const char* kNotReadyBox[] = {
    "╔══════════════════════════════╗",
    "║  The Printer is Not Ready !  ║",
    "╚══════════════════════════════╝",
};
// How long the program waits, after the error's flash, before the step is tried again: no busy
// retrying while a printer stays out of paper, and a flash the user can tell from the next.
constexpr double kRetryAfterSeconds = 0.5;

void report_not_ready(Machine& m) {
  m.console().set_colour(15);
  for (int line = 0; line < 3; ++line) write_line_at(m, 19 + line, 23, kNotReadyBox[line]);
}

// The message is covered again at once, so it is seen as a flash: it stands for one presented
// frame, and the wait before the retry shows the blanks.
void flash_error(Machine& m) {
  m.console().set_colour(14);
  write_line_at(m, 23, 9, "ERROR ! - TURN OFF THE PC !");
  m.frame_done();
  blanks_at(m, 23, 9, 29);
  m.wait_for_press(kRetryAfterSeconds);
  m.before_retry();
}
}  // namespace

// The messages are written where they belong; the screen copy of a printout then goes on where
// it was, in its own colour.
class KeptCursor {
 public:
  explicit KeptCursor(Console& console)
      : console_(console),
        row_(console.row()),
        column_(console.column()),
        colour_(console.colour()) {}
  ~KeptCursor() {
    console_.locate(row_, column_);
    console_.set_colour(colour_);
  }
  KeptCursor(const KeptCursor&) = delete;
  KeptCursor& operator=(const KeptCursor&) = delete;

 private:
  Console& console_;
  int row_;
  int column_;
  int colour_;
};

PrinterOutcome printer_step(Machine& m, const std::function<void()>& step) {
  // A step that keeps failing for the same reason tells it once, not at every retry.
  std::string told;
  while (true) {
    try {
      step();
      m.outside_done();
      return PrinterOutcome::Done;
    } catch (const PrinterFault& fault) {
      if (!fault.reason.empty() && fault.reason != told) {
        m.tell(fault.reason);
        told = fault.reason;
      }
      const KeptCursor kept(m.console());
      if (fault.kind == PrinterFaultKind::NotReady) {
        report_not_ready(m);
        return PrinterOutcome::NotReady;
      }
      flash_error(m);
    }
  }
}

}  // namespace kovir
