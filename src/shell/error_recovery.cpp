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

void report_not_ready(Machine& m, Records& records) {
  m.console().set_colour(15);
  for (int line = 0; line < 3; ++line) write_line_at(m, 19 + line, 23, kNotReadyBox[line]);
  records.printer_failure_flag = 1;
}

void flash_error(Machine& m) {
  m.console().set_colour(14);
  write_line_at(m, 23, 9, "ERROR ! - TURN OFF THE PC !");
  m.wait_for_press(kErrorShownSeconds);
  blanks_at(m, 23, 9, 29);
}
}  // namespace

void printer_step(Machine& m, Records& records, const std::function<void()>& step) {
  while (true) {
    try {
      step();
      return;
    } catch (const PrinterFault& fault) {
      if (fault.kind == PrinterFaultKind::NotReady) {
        report_not_ready(m, records);
        return;
      }
      flash_error(m);
    }
  }
}

}  // namespace kovir
