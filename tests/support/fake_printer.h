#pragma once
// A printer for tests: keeps what it prints, and fails on the pieces it is told to.

#include <set>
#include <string>

#include "shell/cp437.h"
#include "shell/printer.h"

namespace kovir::testing {

class FakePrinter final : public Printer {
 public:
  void begin_job() override {
    if (not_ready_always) throw PrinterFault{PrinterFaultKind::NotReady, ""};
    if (!open) ++jobs;
    open = true;
  }
  void write(std::string_view piece) override {
    const int number = ++attempts;
    if (not_ready_pieces.count(number) != 0) throw PrinterFault{PrinterFaultKind::NotReady, ""};
    if (other_failures > 0) {
      --other_failures;
      throw PrinterFault{PrinterFaultKind::Other, ""};
    }
    text += to_printer_utf8(piece);
  }
  void end_job() override { open = false; }
  void cancel_job() noexcept override {
    open = false;
    ++cancels;
  }

  std::string text;  // UTF-8, "\n" ending lines
  int attempts = 0;
  int jobs = 0;
  int cancels = 0;
  bool open = false;
  bool not_ready_always = false;
  std::set<int> not_ready_pieces;  // by the number of the write attempt, from 1
  int other_failures = 0;          // the next writes that fail with another fault
};

}  // namespace kovir::testing
