#pragma once
// Printers that need no print system: a file that each job is appended to (UTF-8), and none.

#include <cstdio>
#include <memory>
#include <string>

#include "shell/printer.h"

namespace kovir {

// `file:PATH`. A path that cannot be opened is "not ready"; a failed write is another failure.
class FilePrinter final : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
};

// `none`: a printer that is never ready.
class NoPrinter final : public Printer {
 public:
  void begin_job() override { throw PrinterFault{PrinterFaultKind::NotReady}; }
  void write(std::string_view) override { throw PrinterFault{PrinterFaultKind::NotReady}; }
  void end_job() override {}
};

}  // namespace kovir
