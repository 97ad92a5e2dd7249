#pragma once
// Printers that need no print system: a file that each job is appended to (UTF-8), and none.

#include <memory>
#include <string>

#include "shell/backend.h"
#include "shell/printer.h"

namespace kovir {

class AppendingFile;

// `file:PATH`. A path that cannot be opened (or a pipe that no program reads) is "not ready"; a
// failed write is another failure. Each piece goes into the file whole or not at all: what a
// failed write left of a piece is cut off again. Opening and writing run outside the program's
// thread (a device or a pipe may block), while the program takes in its input.
class FilePrinter final : public Printer {
 public:
  FilePrinter(std::string path, Backend& backend);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;

 private:
  std::string path_;
  Backend& backend_;
  std::shared_ptr<AppendingFile> file_;  // shared with a write that may still run outside
  bool refused_ = false;                 // the file could not be opened for this job
};

// `none`: a printer that is never ready.
class NoPrinter final : public Printer {
 public:
  void begin_job() override { throw not_ready(); }
  void write(std::string_view) override { throw not_ready(); }
  void end_job() override {}
  void cancel_job() noexcept override {}

 private:
  static PrinterFault not_ready() {
    return PrinterFault{PrinterFaultKind::NotReady, "printer none: no printer was chosen"};
  }
};

}  // namespace kovir
