/*
 * Gathers a print job as UTF-8 text and offers it to the page in one piece when the job ends. A
 * refusal at the start makes each further write throw until end_job or cancel_job clears it.
 */
#include "platform/web/page_printer.h"

#include <optional>

#include "platform/web/browser.h"
#include "shell/cp437.h"

namespace kovir {

namespace {
PrinterFault not_ready(const std::string& why) {
  return PrinterFault{PrinterFaultKind::NotReady, "the printout: " + why};
}
}  // namespace

void PagePrinter::begin_job() {
  if (refused_) throw not_ready("the page may not download it");
  if (open_) return;
  if (const std::optional<std::string> refused = browser::printout_refusal()) {
    refused_ = true;
    throw not_ready(*refused);
  }
  open_ = true;
}

void PagePrinter::write(std::string_view cp437_text) {
  begin_job();
  text_ += to_printer_utf8(cp437_text);
}

void PagePrinter::end_job() {
  if (refused_) {
    refused_ = false;
    return;
  }
  if (!open_) return;
  // The job is emptied and closed before the offer, so a throw leaves nothing behind for the next
  // job. The number rises only after success, so a refused printout's number is used again.
  std::string text;
  text.swap(text_);
  open_ = false;
  const std::optional<std::string> refused = browser::offer_printout(printed_ + 1, text);
  if (refused) throw not_ready(*refused);
  ++printed_;
}

void PagePrinter::cancel_job() noexcept {
  open_ = false;
  refused_ = false;
  text_.clear();
}

}  // namespace kovir
