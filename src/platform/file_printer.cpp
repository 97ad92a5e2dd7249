#include "platform/file_printer.h"

#include "shell/cp437.h"

namespace kovir {

void FilePrinter::begin_job() {
  if (file_) return;
  file_.reset(std::fopen(path_.c_str(), "ab"));
  if (!file_) throw PrinterFault{PrinterFaultKind::NotReady};
}

void FilePrinter::write(std::string_view cp437_text) {
  if (!file_) begin_job();
  const std::string text = to_printer_utf8(cp437_text);
  if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() ||
      std::fflush(file_.get()) != 0) {
    throw PrinterFault{PrinterFaultKind::Other};
  }
}

void FilePrinter::end_job() {
  if (!file_) return;
  const bool closed = std::fclose(file_.release()) == 0;
  if (!closed) throw PrinterFault{PrinterFaultKind::Other};
}

}  // namespace kovir
