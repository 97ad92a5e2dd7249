#pragma once
// The browser's printer: a printout is kept whole and, at its end, handed to the page, which
// offers it as the download kovir-printout-N.txt (the text as the file printer writes it) and in
// its print view. A page that may not download now (the browser lets a page download only just
// after the user's key or click) makes the printer "not ready" as the printout starts (and, should
// the page have lost the right meanwhile, at its end): nothing of it is offered, and the program
// says so as for a printer switched off.

#include <string>
#include <string_view>

#include "shell/printer.h"

namespace kovir {

class PagePrinter final : public Printer {
 public:
  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;

  int printed() const { return printed_; }

 private:
  bool open_ = false;
  bool refused_ = false;  // the open job was refused: every piece of it is "not ready"
  std::string text_;      // UTF-8, as the file printer writes it
  int printed_ = 0;
};

}  // namespace kovir
