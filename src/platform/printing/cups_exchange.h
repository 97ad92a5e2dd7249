#pragma once
// The exchanges with the print server behind the system's printer. Each opens a connection of
// its own and bounds every wait on it (a silent server gives up within a few seconds), touches
// nothing of the program and may run on any thread.

#include <string>

namespace kovir::cups {

enum class Answer {
  Yes,       // done; or, for a question, yes
  No,        // the server answered: no such queue, stopped, refusing jobs, not allowed
  NoAnswer,  // no connection, no answer in time, or a failure of the server
};

struct ReadyQueue {
  Answer answer = Answer::NoAnswer;
  std::string name;         // the queue that takes the job (the default destination's own name)
  std::string why;          // unless Yes: why not, for the user
  bool no_default = false;  // No: the server answered that it has no default destination
};

// Finds the queue (an empty name: the user's default destination) and whether it prints now:
// it exists, is not stopped and accepts jobs.
ReadyQueue find_ready_queue(const std::string& queue);

struct Sent {
  Answer answer = Answer::NoAnswer;
  bool whole_request_sent = false;  // with NoAnswer: the job may have reached the queue
  std::string why;                  // unless Yes: why not, for the user
};

// Sends the UTF-8 text as one plain-text job named job_name.
Sent print_job(const std::string& queue, const std::string& job_name, const std::string& text);

// Whether the queue holds a job of this name that is not cancelled or aborted.
struct Found {
  Answer answer = Answer::NoAnswer;
  std::string why;  // with NoAnswer: why, for the user
};
Found has_job(const std::string& queue, const std::string& job_name);

}  // namespace kovir::cups
