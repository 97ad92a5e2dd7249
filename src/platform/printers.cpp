/*
 * Turns a destination string into the matching Printer object, choosing by exact word or by
 * prefix, and throws PrinterChoiceError for the rest.
 */
#include "platform/printers.h"

#include "platform/cups_printer.h"
#include "platform/file_printer.h"
#include "platform/pdf_printer.h"

namespace kovir {

std::unique_ptr<Printer> make_printer(const std::string& destination, Backend& backend,
                                      const std::string& paper) {
  // A prefix counts when something follows it: "pdf:out.pdf" gives the path "out.pdf", while a
  // bare "pdf:" fails the tests below too and ends in the throw.
  if (destination.rfind("pdf:", 0) == 0 && destination.size() > 4) {
    return std::make_unique<PdfPrinter>(destination.substr(4), paper_named(paper));
  }
  if (destination == "none") return std::make_unique<NoPrinter>();
  if (destination == "cups") return std::make_unique<CupsPrinter>("", backend);
  if (destination.rfind("cups:", 0) == 0 && destination.size() > 5) {
    return std::make_unique<CupsPrinter>(destination.substr(5), backend);
  }
  if (destination.rfind("file:", 0) == 0 && destination.size() > 5) {
    return std::make_unique<FilePrinter>(destination.substr(5));
  }
  throw PrinterChoiceError("unknown printer '" + destination +
                           "' (use cups, cups:QUEUE, file:PATH, pdf:PATH or none)");
}

}  // namespace kovir
