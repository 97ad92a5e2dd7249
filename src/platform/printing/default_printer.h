#pragma once
// The window's printer when none is named: the system's default printer wherever a print server
// has one, and otherwise PDF files in the current folder, kovir-printout-1.pdf, -2 … (never over
// a file), so that a printout comes out on a fresh machine too. Each printout asks again, so a
// print server started later takes the next one. A default printer that the server knows but
// that is stopped or refuses jobs is "not ready", as `cups` is: only a missing server or a
// missing default destination sends a printout to a file. Where the printouts go is told once
// (Backend::tell) when the first goes to a file.

#include <memory>
#include <string>

#include "platform/printing/cups_printer.h"
#include "platform/printing/pdf_printer.h"
#include "shell/backend.h"
#include "shell/printer.h"

namespace kovir {

// The name the PDF files are numbered from, in the current folder.
inline constexpr const char* kDefaultPrintoutPdf = "kovir-printout.pdf";

class DefaultPrinter final : public Printer {
 public:
  // `paper` is the PDF files' paper.
  DefaultPrinter(Backend& backend, PaperSize paper);

  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;

 private:
  Backend& backend_;
  PaperSize paper_;
  CupsPrinter system_;
  std::unique_ptr<PdfPrinter> files_;  // made at the first printout that goes to a file
  Printer* job_ = nullptr;             // the printer of the open job
};

}  // namespace kovir
