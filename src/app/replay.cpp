/*
 * Plays a key script to its end on a headless session, then writes the outputs asked for from what
 * the session's page and the backend's tone list hold afterwards.
 */
#include "app/replay.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "app/session.h"
#include "platform/headless_backend.h"
#include "platform/png_file.h"
#include "platform/printers.h"

namespace kovir {

void replay(const std::string& script, const Options& options) {
  const auto printer = make_printer(options.printer);
  HeadlessBackend backend(parse_key_script(script), options.clock_s.value_or(0.0));
  Session session(backend, *printer);
  session.run();
  if (options.screenshot) write_png(*options.screenshot, page_image(session.machine().page()));
  if (options.tones) {
    std::ofstream out(*options.tones);
    for (const ToneRecord& t : backend.tones()) {
      char line[64];
      // %g keeps up to six significant digits, so 440 and 0.2F give "440 0.2", well within the
      // buffer.
      std::snprintf(line, sizeof line, "%g %g\n", static_cast<double>(t.frequency_hz),
                    static_cast<double>(t.duration_ticks));
      out << line;
    }
    if (!out) throw std::runtime_error("cannot write " + *options.tones);
  }
}

}  // namespace kovir
