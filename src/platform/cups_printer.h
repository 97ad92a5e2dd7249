#pragma once
// The system's printer through libcups: the default destination or a named queue. A missing
// destination, a stopped printer or one that refuses jobs is "not ready". One printout is one
// job, streamed piece by piece as plain text and printed when the job ends.

#include <string>

#include "shell/printer.h"

namespace kovir {

class CupsPrinter final : public Printer {
 public:
  // An empty queue name means the system's default destination.
  explicit CupsPrinter(std::string queue) : queue_(std::move(queue)) {}
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;

 private:
  void cancel();

  std::string queue_;
  std::string job_queue_;  // the destination the open job goes to
  int job_id_ = 0;
};

}  // namespace kovir
