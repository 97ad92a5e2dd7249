/*
 * Passes each printout to one of two printers, chosen at its first piece and held in job_ until
 * the printout ends or is cancelled.
 */
#include "platform/printing/default_printer.h"

#include "platform/printing/cups_exchange.h"
#include "platform/process/outside_work.h"

namespace kovir {

DefaultPrinter::DefaultPrinter(Backend& backend, PaperSize paper)
    : backend_(backend), paper_(paper), system_("", backend) {}

void DefaultPrinter::begin_job() {
  if (job_ != nullptr) {
    job_->begin_job();
    return;
  }
  const cups::ReadyQueue found =
      run_outside<cups::ReadyQueue>(backend_, [] { return cups::find_ready_queue(""); });
  // A stopped default queue answers No with no_default false, so it still counts here, and its own
  // begin_job then refuses with the reason.
  const bool system_printer =
      found.answer == cups::Answer::Yes || (found.answer == cups::Answer::No && !found.no_default);
  if (system_printer) {
    job_ = &system_;
  } else {
    if (!files_) {
      // Throws when the font is missing; files_ and job_ then stay null, and the next piece asks
      // again.
      files_ =
          std::make_unique<PdfPrinter>(kDefaultPrintoutPdf, paper_, backend_, PdfNaming::Numbered);
      backend_.tell("no print server has a default printer (" + found.why +
                    "): printouts go to PDF files kovir-printout-N.pdf in the current folder");
    }
    job_ = files_.get();
  }
  // job_ is set before this can throw, so later pieces meet the same refusal, not a new choice.
  job_->begin_job();
}

void DefaultPrinter::write(std::string_view cp437_text) {
  if (job_ == nullptr) begin_job();
  job_->write(cp437_text);
}

// After Other the job stays open with the printer that has it; otherwise the next printout
// asks again where it goes.
void DefaultPrinter::end_job() {
  if (job_ == nullptr) return;
  try {
    job_->end_job();
  } catch (const PrinterFault& fault) {
    // With NotReady, both printers have already dropped their text: nothing is left to retry.
    if (fault.kind == PrinterFaultKind::NotReady) job_ = nullptr;
    throw;
  }
  job_ = nullptr;
}

void DefaultPrinter::cancel_job() noexcept {
  if (job_ != nullptr) job_->cancel_job();
  job_ = nullptr;
}

}  // namespace kovir
