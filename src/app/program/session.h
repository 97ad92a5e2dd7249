#pragma once
// One run of the program: a machine built on a backend with the console fonts, the program's
// random source and a printer, the program run on it, and its end caught. Both front doors, the
// fuzz target and the screen tests run the program through this.

#include <functional>

#include "shell/backend.h"
#include "shell/machine.h"
#include "shell/printer.h"
#include "shell/program_end.h"
#include "shell/random.h"
#include "shell/records.h"

namespace kovir {

class RunObserver;

class Session {
 public:
  // The backend, the printer and the observer (which may be null: a run nobody watches) must
  // outlive the session.
  Session(Backend& backend, Printer& printer, RunObserver* observer = nullptr);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the whole program until it ends; returns how it ended. A session runs once.
  EndReason run();
  // Runs `body` on the machine in the program's place, with the same end; for tests of a part.
  EndReason run(const std::function<void(Machine&)>& body);

  Machine& machine() { return machine_; }
  const Machine& machine() const { return machine_; }
  // The program's records as the run left them.
  const Records& records() const { return records_; }

 private:
  RunObserver* observer_ = nullptr;
  ProgramRandom random_;
  Machine machine_;
  Records records_;
};

}  // namespace kovir
