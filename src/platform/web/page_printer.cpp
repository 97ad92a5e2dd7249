#include "platform/web/page_printer.h"

#include <optional>

#include "platform/web/browser.h"
#include "shell/cp437.h"

namespace kovir {

void PagePrinter::write(std::string_view cp437_text) {
  open_ = true;
  text_ += to_printer_utf8(cp437_text);
}

void PagePrinter::end_job() {
  if (!open_) return;
  std::string text;
  text.swap(text_);
  open_ = false;
  const std::optional<std::string> refused = browser::offer_printout(printed_ + 1, text);
  if (refused) throw PrinterFault{PrinterFaultKind::NotReady, "the printout: " + *refused};
  ++printed_;
}

void PagePrinter::cancel_job() noexcept {
  open_ = false;
  text_.clear();
}

}  // namespace kovir
