#pragma once
// The printer a front door names: `auto` (the system's default printer, or PDF files in the
// current folder where no print server has one), `cups` (the system's default printer),
// `cups:QUEUE`, `file:PATH`, `pdf:PATH` or `none`.

#include <memory>
#include <stdexcept>
#include <string>

#include "shell/backend.h"
#include "shell/printer.h"

namespace kovir {

struct PrinterChoiceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws PrinterChoiceError for a destination of another form, a file or PDF printer whose folder
// does not exist, a PDF printer named by a folder, and a file printer at a pipe, a socket or a
// folder. A printer that waits on a print
// server takes in the program's input meanwhile through the backend. `paper` is the PDF
// printer's (a4, letter, or empty for the locale's).
std::unique_ptr<Printer> make_printer(const std::string& destination, Backend& backend,
                                      const std::string& paper = "");

}  // namespace kovir
