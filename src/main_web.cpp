// kovir in a browser: the program on the page's canvas (platform/web/), or, when a test gave the
// page a key script, on the replay's scripted keys and virtual time, shown on the same canvas.
#include <cstdio>
#include <exception>
#include <optional>

#include "app/session.h"
#include "platform/web/browser.h"
#include "platform/web/page_printer.h"
#include "platform/web/scripted_backend.h"
#include "platform/web/web_backend.h"

int main() {
  try {
    kovir::PagePrinter printer;
    if (const std::optional<kovir::browser::TestScript> test = kovir::browser::test_script()) {
      kovir::ScriptedBackend scripted(test->keys, test->clock_s);
      kovir::Session session(scripted, printer);
      session.run();
      scripted.ended();
    } else {
      kovir::WebBackend page;
      kovir::Session session(page, printer);
      session.run();
    }
  } catch (const std::exception& e) {
    kovir::browser::tell(std::string("the program stopped: ") + e.what());
    std::fprintf(stderr, "kovir: %s\n", e.what());
  }
  kovir::browser::program_ended();
  return 0;
}
