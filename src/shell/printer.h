#pragma once
// The line printer behind the printout. One printout is one job; text arrives piece by piece.
// Call order: begin_job (or the first write), write ..., then end_job to print the job, or
// cancel_job to drop it. A printer may keep the job's text and send it only at end_job.

#include <string>
#include <string_view>

namespace kovir {

enum class PrinterFaultKind {
  NotReady,  // no such printer, switched off, stopped: the printout is abandoned
  Other,     // any other failure (out of paper, a failed write): the step is tried again
};

struct PrinterFault {
  PrinterFaultKind kind = PrinterFaultKind::Other;
  // Why, in a few words for the user ("the folder does not exist"); may be empty. The screen
  // shows only the kind; the reason goes where the platform tells the user such things.
  std::string reason;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Starts a job if none is open. Throws PrinterFault. After NotReady the job is refused: nothing
  // of it prints, and every further piece throws NotReady, until end_job or cancel_job.
  virtual void begin_job() = 0;
  // Sends one piece of text (code page 437 bytes; "\n" ends a line), starting a job if none is
  // open. Throws PrinterFault: a piece that threw left nothing of itself on paper, and the same
  // piece may be sent again.
  virtual void write(std::string_view cp437_text) = 0;
  // Ends the open job, if any, so that it prints: whole and once (a refused job just ends).
  // Throws PrinterFault; after Other the job stays open and end_job may be called again; after
  // NotReady nothing of the job prints and no job is open.
  virtual void end_job() = 0;
  // Drops the open job, if any: what the printer kept of it does not print (pieces already on
  // paper stay). Never throws.
  virtual void cancel_job() noexcept = 0;
};

}  // namespace kovir
