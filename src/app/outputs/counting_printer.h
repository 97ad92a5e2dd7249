#pragma once
// A printer passed through that counts the printouts that reached their end, so that a watcher
// of the run (the report, the run book) can tell whether a layout was printed.

#include <string_view>

#include "shell/printer.h"

namespace kovir {

class CountingPrinter final : public Printer {
 public:
  // `printer` must outlive this.
  explicit CountingPrinter(Printer& printer) : printer_(printer) {}
  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;
  // The printouts that ended and printed (a job refused as "not ready" does not count).
  int printed() const { return printed_; }

 private:
  template <typename Step>
  void refused_if_not_ready(const Step& step);

  Printer& printer_;
  int printed_ = 0;
  bool refused_ = false;
};

}  // namespace kovir
