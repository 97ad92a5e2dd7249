#pragma once
// The printer as the program writes to it: items with the same column rule as the screen, on
// lines of 80 characters, and line ends. The column is kept from piece to piece within a job;
// every job starts at the first column.

#include <string>
#include <string_view>

#include "shell/printer.h"

namespace kovir {

class LinePrinter {
 public:
  static constexpr int kWidth = 80;

  explicit LinePrinter(Printer& printer) : printer_(printer) {}

  // One item (UTF-8), preceded by a line end when it does not fit on the rest of the line, and
  // followed by one when asked. Sent as one piece: a piece that throws PrinterFault was not
  // printed, the column stays, and the same call may be made again.
  void item(std::string_view text, bool line_end);
  // Ends the job so that it prints (see Printer::end_job).
  void end_job();
  // Drops the job of a printout that was abandoned.
  void cancel_job() noexcept;
  int column() const { return column_; }

 private:
  Printer& printer_;
  int column_ = 1;
};

}  // namespace kovir
