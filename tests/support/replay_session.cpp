#include "support/replay_session.h"

#include "app/program.h"
#include "platform/key_script.h"

namespace kovir::testing {

ReplaySession::ReplaySession(std::string_view script, const Body& body, double clock_s,
                             Printer* printer)
    : backend_(parse_key_script(script), clock_s) {
  machine_ = std::make_unique<Machine>(backend_, large_console_font(), small_console_font(),
                                       printer != nullptr ? *printer : no_printer_, random_);
  try {
    if (body) {
      body(*machine_);
    } else {
      run_program(*machine_);
    }
  } catch (const ProgramEnd& end) {
    end_ = end.reason;
  }
}

}  // namespace kovir::testing
