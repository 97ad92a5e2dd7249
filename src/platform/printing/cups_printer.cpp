#include "platform/printing/cups_printer.h"

#include <unistd.h>

#include <ctime>

#include "platform/printing/cups_exchange.h"
#include "platform/process/outside_work.h"
#include "shell/cp437.h"

namespace kovir {

void CupsPrinter::forget_job() noexcept {
  state_ = JobState::None;
  text_.clear();
  maybe_arrived_ = false;
}

std::string CupsPrinter::name() const {
  return queue_.empty() ? "printer cups (default)" : "printer cups:" + queue_;
}

void CupsPrinter::begin_job() {
  if (state_ == JobState::Open) return;
  if (state_ == JobState::Refused) {
    throw PrinterFault{PrinterFaultKind::NotReady, name() + ": the job was refused"};
  }
  const std::string queue = queue_;
  const cups::ReadyQueue found =
      run_outside<cups::ReadyQueue>(backend_, [queue] { return cups::find_ready_queue(queue); });
  if (found.answer != cups::Answer::Yes) {
    state_ = JobState::Refused;
    throw PrinterFault{PrinterFaultKind::NotReady, name() + ": " + found.why};
  }
  state_ = JobState::Open;
  job_queue_ = found.name;
  job_name_ = "KOVIR layout " + std::to_string(::getpid()) + "-" +
              std::to_string(std::time(nullptr)) + "-" + std::to_string(++jobs_);
  text_.clear();
  maybe_arrived_ = false;
}

void CupsPrinter::write(std::string_view cp437_text) {
  if (state_ != JobState::Open) begin_job();
  text_ += to_printer_utf8(cp437_text);
}

void CupsPrinter::end_job() {
  if (state_ != JobState::Open) {
    forget_job();  // nothing was kept of a refused printout
    return;
  }
  const std::string queue = job_queue_;
  const std::string job = job_name_;
  if (maybe_arrived_) {
    // The last try reached the server whole and its answer was lost: the job is sent again only
    // when the server can say that it did not take it. A server that keeps no record of it (no
    // job history, or restarted since) cannot, and a job it took may have printed: it is not
    // sent again on the program's own, so that no printout ever comes out twice.
    const cups::Found arrived =
        run_outside<cups::Found>(backend_, [queue, job] { return cups::has_job(queue, job); });
    if (arrived.answer == cups::Answer::NoAnswer) {
      throw PrinterFault{PrinterFaultKind::Other,
                         name() + ": asking whether job \"" + job + "\" arrived: " + arrived.why};
    }
    forget_job();
    if (arrived.answer == cups::Answer::Yes) return;
    throw PrinterFault{PrinterFaultKind::NotReady,
                       name() + ": the print server took job \"" + job +
                           "\" but keeps no record of it, so it may or may not have printed; it "
                           "is not sent again (print the layout again if it did not come out)"};
  }
  const std::string text = text_;
  const cups::Sent sent = run_outside<cups::Sent>(
      backend_, [queue, job, text] { return cups::print_job(queue, job, text); });
  switch (sent.answer) {
    case cups::Answer::Yes:
      forget_job();
      return;
    case cups::Answer::No:
      forget_job();
      throw PrinterFault{PrinterFaultKind::NotReady, name() + ": " + sent.why};
    case cups::Answer::NoAnswer:
      maybe_arrived_ = sent.whole_request_sent;
      throw PrinterFault{PrinterFaultKind::Other, name() + ": " + sent.why};
  }
}

void CupsPrinter::cancel_job() noexcept {
  forget_job();
}

}  // namespace kovir
