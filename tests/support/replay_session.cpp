/*
 * Runs a key script to its end inside the constructor, so a finished object already holds the end
 * reason, page and tones.
 */
#include "support/replay_session.h"

#include "platform/replay/key_script.h"

namespace kovir::testing {

ReplaySession::ReplaySession(std::string_view script, const Body& body, double clock_s,
                             Printer* printer)
    : backend_(parse_key_script(script), clock_s),
      session_(backend_, printer != nullptr ? *printer : no_printer_) {
  end_ = body ? session_.run(body) : session_.run();
}

// Members initialise in declaration order: the backend exists before the maker receives it, and
// the printer before the session borrows it.
ReplaySession::ReplaySession(std::string_view script, const Body& body, double clock_s,
                             const PrinterMaker& make_printer)
    : backend_(parse_key_script(script), clock_s),
      made_printer_(make_printer(backend_)),
      session_(backend_, *made_printer_) {
  end_ = body ? session_.run(body) : session_.run();
}

}  // namespace kovir::testing
