#pragma once
// The real program in-process on the headless backend, run from a key script to its end.

#include <functional>
#include <memory>
#include <string_view>

#include "app/program/session.h"
#include "platform/printing/file_printer.h"
#include "platform/replay/headless_backend.h"
#include "shell/machine.h"
#include "shell/program_end.h"
#include "support/screen_reader.h"

namespace kovir::testing {

// Turns the three help pages and leaves the help menu with Space.
inline constexpr const char* kPastHelp = "{Space}{Space}{Space}{Space}";

class ReplaySession {
 public:
  using Body = std::function<void(Machine&)>;
  // Runs the whole program, or `body` in its place, until it ends or the script runs out.
  explicit ReplaySession(std::string_view script, const Body& body = {}, double clock_s = 0,
                         Printer* printer = nullptr);
  // The same with a printer made on the session's backend (a printer that waits outside).
  using PrinterMaker = std::function<std::unique_ptr<Printer>(Backend&)>;
  ReplaySession(std::string_view script, const Body& body, double clock_s,
                const PrinterMaker& make_printer);

  Machine& machine() { return session_.machine(); }
  const Page& page() const { return session_.machine().page(); }
  ScreenReader screen() const { return ScreenReader(session_.machine().page()); }
  HeadlessBackend& backend() { return backend_; }
  EndReason end() const { return end_; }
  // The text on the page at (row, column), `length` cells.
  std::string text(int row, int column, int length) const {
    return screen().text(row, column, length);
  }
  // The frequencies of the tones sounded so far, in order.
  std::vector<float> tone_frequencies() const {
    std::vector<float> f;
    for (const auto& t : backend_.tones()) f.push_back(t.frequency_hz);
    return f;
  }

 private:
  HeadlessBackend backend_;
  NoPrinter no_printer_;
  std::unique_ptr<Printer> made_printer_;
  Session session_;
  EndReason end_ = EndReason::Quit;
};

}  // namespace kovir::testing
