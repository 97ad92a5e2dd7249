#pragma once
// The system's printer through libcups: the default destination or a named queue. A missing
// destination, a stopped printer or one that refuses jobs is "not ready".
//
// A printout is kept whole from its first piece and sent as one job when it ends, so that the
// queue gets it whole and at most once: the first piece asks whether the printer is ready;
// end_job sends the job. A job that could not be sent stays kept and is sent again by the next
// end_job. A job that reached the server whole but whose answer was lost is never sent again:
// the next end_job asks the server for it; found, the printout is done; not found, the server
// may have printed it and forgotten it (no job history, restarted since), so the printout ends
// as "not ready", with the job named to the user, who decides whether to print again. Every
// exchange with the print server runs on a thread of its own with bounded waits, while the program
// keeps taking in its input through the backend.

#include <string>

#include "shell/backend.h"
#include "shell/printer.h"

namespace kovir {

class CupsPrinter final : public Printer {
 public:
  // An empty queue name means the system's default destination.
  CupsPrinter(std::string queue, Backend& backend) : queue_(std::move(queue)), backend_(backend) {}
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void begin_job() override;
  void write(std::string_view cp437_text) override;
  void end_job() override;
  void cancel_job() noexcept override;

 private:
  enum class JobState {
    None,     // no printout open
    Open,     // the printer was ready at the first piece; the text is being kept
    Refused,  // the printer was not ready: nothing of this printout goes out
  };
  void forget_job() noexcept;
  // "printer cups:QUEUE" or "printer cups (default)", as the user is told of it.
  std::string name() const;

  std::string queue_;
  Backend& backend_;
  JobState state_ = JobState::None;
  std::string job_queue_;       // the queue the open job goes to
  std::string job_name_;        // unique, so that a job whose answer was lost can be found
  std::string text_;            // the job's text so far, UTF-8
  bool maybe_arrived_ = false;  // the last try was sent whole but got no answer
  unsigned jobs_ = 0;
};

}  // namespace kovir
