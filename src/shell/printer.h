#pragma once
// The line printer behind the printout. One printout is one job; text arrives piece by piece.

#include <string_view>

namespace kovir {

enum class PrinterFaultKind {
  NotReady,  // no such printer, switched off, stopped: the printout is abandoned
  Other,     // any other failure (out of paper, a failed write): the piece is tried again
};

struct PrinterFault {
  PrinterFaultKind kind = PrinterFaultKind::Other;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a job if none is open. Throws PrinterFault.
  virtual void begin_job() = 0;
  // Sends one piece of text (code page 437 bytes; "\n" ends a line). Throws PrinterFault; a
  // piece that threw was not printed and may be sent again.
  virtual void write(std::string_view cp437_text) = 0;
  // Ends the open job, if any, so that it prints. Throws PrinterFault.
  virtual void end_job() = 0;
};

}  // namespace kovir
