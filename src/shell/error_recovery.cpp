#include "shell/error_recovery.h"

#include "shell/printer.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr const char* kNotReadyBox[] = {
    "╔══════════════════════════════╗",
    "║  The Printer is Not Ready !  ║",
    "╚══════════════════════════════╝",
};
// How long the error message stands before the step is tried again: long enough to be read,
// and no busy retrying while a printer stays out of paper.
constexpr double kErrorShownSeconds = 0.5;

void report_not_ready(Machine& m) {
  m.console().set_colour(15);
  for (int line = 0; line < 3; ++line) write_line_at(m, 19 + line, 23, kNotReadyBox[line]);
}

void flash_error(Machine& m) {
  m.console().set_colour(14);
  write_line_at(m, 23, 9, "ERROR ! - TURN OFF THE PC !");
  m.wait_for_press(kErrorShownSeconds);
  m.before_retry();
  blanks_at(m, 23, 9, 29);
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
  while (true) {
    try {
      step();
      return PrinterOutcome::Done;
    } catch (const PrinterFault& fault) {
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
