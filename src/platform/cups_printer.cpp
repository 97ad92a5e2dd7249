#include "platform/cups_printer.h"

#include <cups/cups.h>

#include <cstring>
#include <memory>

#include "shell/cp437.h"

namespace kovir {

namespace {
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

bool option_is(const cups_dest_t* dest, const char* name, const char* value) {
  const char* found = cupsGetOption(name, dest->num_options, dest->options);
  return found != nullptr && std::strcmp(found, value) == 0;
}
}  // namespace

CupsPrinter::~CupsPrinter() {
  cancel();
}

void CupsPrinter::cancel() {
  if (job_id_ == 0) return;
  cupsCancelJob2(CUPS_HTTP_DEFAULT, job_queue_.c_str(), job_id_, 0);
  job_id_ = 0;
}

void CupsPrinter::begin_job() {
  if (job_id_ != 0) return;
  const Dest dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.empty() ? nullptr : queue_.c_str(), nullptr));
  if (!dest) throw PrinterFault{PrinterFaultKind::NotReady};
  // printer-state 5 is "stopped"; a queue that rejects jobs cannot print either.
  if (option_is(dest.get(), "printer-state", "5") ||
      option_is(dest.get(), "printer-is-accepting-jobs", "false")) {
    throw PrinterFault{PrinterFaultKind::NotReady};
  }
  job_queue_ = dest->name;
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, job_queue_.c_str(), "KOVIR layout", 0, nullptr);
  if (id == 0) throw PrinterFault{PrinterFaultKind::NotReady};
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, job_queue_.c_str(), id, "layout", CUPS_FORMAT_TEXT, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, job_queue_.c_str(), id, 0);
    throw PrinterFault{PrinterFaultKind::Other};
  }
  job_id_ = id;
}

void CupsPrinter::write(std::string_view cp437_text) {
  if (job_id_ == 0) begin_job();
  const std::string text = to_printer_utf8(cp437_text);
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    throw PrinterFault{PrinterFaultKind::Other};
  }
}

void CupsPrinter::end_job() {
  if (job_id_ == 0) return;
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, job_queue_.c_str());
  job_id_ = 0;
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) throw PrinterFault{PrinterFaultKind::Other};
}

}  // namespace kovir
