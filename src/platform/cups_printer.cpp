#include "platform/cups_printer.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/cups_exchange.h"
#include "shell/cp437.h"

namespace kovir {

namespace {
// While an exchange runs, the program takes in its input this often.
constexpr double kInputSeconds = 0.02;
constexpr auto kLook = std::chrono::milliseconds(2);

// Runs one exchange on a thread of its own and waits for it, taking in the program's input
// meanwhile, so that the window answers (and can be closed) while a print server is slow or
// silent. If the program ends meanwhile, the thread finishes on its own: it shares nothing.
template <class Result>
Result outside(Backend& backend, std::function<Result()> exchange) {
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(exchange));
  std::future<Result> answer = task->get_future();
  try {
    std::thread([task] { (*task)(); }).detach();
  } catch (const std::system_error&) {
    (*task)();  // no thread to be had: the exchange is bounded, so it runs here
  }
  while (answer.wait_for(kLook) != std::future_status::ready) backend.wait_outside(kInputSeconds);
  return answer.get();
}
}  // namespace

void CupsPrinter::forget_job() noexcept {
  state_ = JobState::None;
  text_.clear();
  maybe_arrived_ = false;
}

void CupsPrinter::begin_job() {
  if (state_ == JobState::Open) return;
  if (state_ == JobState::Refused) throw PrinterFault{PrinterFaultKind::NotReady};
  const std::string queue = queue_;
  const cups::ReadyQueue found =
      outside<cups::ReadyQueue>(backend_, [queue] { return cups::find_ready_queue(queue); });
  if (found.answer != cups::Answer::Yes) {
    state_ = JobState::Refused;
    throw PrinterFault{PrinterFaultKind::NotReady};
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
  const std::string name = job_name_;
  if (maybe_arrived_) {
    const cups::Answer arrived =
        outside<cups::Answer>(backend_, [queue, name] { return cups::has_job(queue, name); });
    if (arrived == cups::Answer::NoAnswer) throw PrinterFault{PrinterFaultKind::Other};
    if (arrived == cups::Answer::Yes) {
      forget_job();
      return;
    }
    maybe_arrived_ = false;
  }
  const std::string text = text_;
  const cups::Sent sent = outside<cups::Sent>(
      backend_, [queue, name, text] { return cups::print_job(queue, name, text); });
  switch (sent.answer) {
    case cups::Answer::Yes:
      forget_job();
      return;
    case cups::Answer::No:
      forget_job();
      throw PrinterFault{PrinterFaultKind::NotReady};
    case cups::Answer::NoAnswer:
      maybe_arrived_ = sent.whole_request_sent;
      throw PrinterFault{PrinterFaultKind::Other};
  }
}

void CupsPrinter::cancel_job() noexcept {
  forget_job();
}

}  // namespace kovir
