#include "app/program/session.h"

#include "app/program/program.h"
#include "platform/files/console_fonts.h"

namespace kovir {

// random_ is declared before machine_ in the class, so it is already constructed when the machine
// receives it.
Session::Session(Backend& backend, Printer& printer, RunObserver* observer)
    : observer_(observer),
      machine_(backend, large_console_font(), small_console_font(), printer, random_) {}

EndReason Session::run() {
  return run([this](Machine& m) { run_program(m, records_, observer_); });
}

EndReason Session::run(const std::function<void(Machine&)>& body) {
  try {
    body(machine_);
  } catch (const ProgramEnd& end) {
    // A ProgramEnd thrown at any depth unwinds to here; a body that simply returns counts as Quit.
    return end.reason;
  }
  return EndReason::Quit;
}

}  // namespace kovir
