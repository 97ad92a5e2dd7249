#pragma once
// Printers that need no print system: a file that each job is appended to (UTF-8), and none.

#include <string>

#include "shell/printer.h"

namespace kovir {

// `file:PATH`. A path that cannot be opened is "not ready"; a failed write is another failure.
// Each piece goes into the file whole or not at all: what a failed write left of a piece is cut
// off again.
class FilePrinter final : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;

 private:
  void close_file() noexcept;

  std::string path_;
  int fd_ = -1;
  bool refused_ = false;  // the file could not be opened for this job
};

// `none`: a printer that is never ready.
class NoPrinter final : public Printer {
 public:
  void begin_job() override { throw PrinterFault{PrinterFaultKind::NotReady}; }
  void write(std::string_view) override { throw PrinterFault{PrinterFaultKind::NotReady}; }
  void end_job() override {}
  void cancel_job() noexcept override {}
};

}  // namespace kovir
