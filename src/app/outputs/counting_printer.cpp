#include "app/outputs/counting_printer.h"

namespace kovir {

// A job that met "not ready" is refused: nothing of it prints, though its end comes.
template <typename Step>
void CountingPrinter::refused_if_not_ready(const Step& step) {
  try {
    step();
  } catch (const PrinterFault& fault) {
    if (fault.kind == PrinterFaultKind::NotReady) refused_ = true;
    throw;
  }
}

void CountingPrinter::begin_job() {
  refused_if_not_ready([&] { printer_.begin_job(); });
}

void CountingPrinter::write(std::string_view cp437_text) {
  refused_if_not_ready([&] { printer_.write(cp437_text); });
}

void CountingPrinter::end_job() {
  try {
    printer_.end_job();
  } catch (const PrinterFault& fault) {
    // Not ready at the end: nothing of the job prints and no job is open any more.
    if (fault.kind == PrinterFaultKind::NotReady) refused_ = false;
    throw;
  }
  if (!refused_) ++printed_;
  refused_ = false;
}

void CountingPrinter::cancel_job() noexcept {
  printer_.cancel_job();
  refused_ = false;
}

}  // namespace kovir
