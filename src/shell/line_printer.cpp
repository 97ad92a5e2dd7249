#include "shell/line_printer.h"

#include "shell/column_rule.h"
#include "shell/cp437.h"

namespace kovir {

void LinePrinter::item(std::string_view text, bool line_end) {
  const std::string cp437 = to_cp437(text);
  std::string piece;
  int column = column_;
  if (item_starts_new_line(column, kWidth, cp437.size())) {
    piece += '\n';
    column = 1;
  }
  for (const char c : cp437) {
    if (column > kWidth) {
      piece += '\n';
      column = 1;
    }
    piece += c;
    ++column;
  }
  if (line_end) {
    piece += '\n';
    column = 1;
  }
  printer_.begin_job();
  printer_.write(piece);
  column_ = column;
}

// Nothing more goes into a job that is ended or dropped, so the next printout starts at the
// first column, whatever became of the last line of this one.
void LinePrinter::end_job() {
  column_ = 1;
  printer_.end_job();
}

void LinePrinter::cancel_job() noexcept {
  column_ = 1;
  printer_.cancel_job();
}

}  // namespace kovir
