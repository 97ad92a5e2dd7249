// kovir in a browser: the program on the page's canvas (platform/web/), with its keys recorded
// and its run reported for the page's downloads; or, when a test gave the page a key script, on
// the replay's scripted keys and virtual time, shown on the same canvas.
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "app/run_report.h"
#include "app/session.h"
#include "platform/replay/recording_backend.h"
#include "platform/web/browser.h"
#include "platform/web/page_printer.h"
#include "platform/web/run_outputs.h"
#include "platform/web/scripted_backend.h"
#include "platform/web/web_backend.h"

namespace {

void run_on_page(kovir::Printer& printer) {
  kovir::WebBackend page;
  kovir::KeptKeyScript kept;
  kovir::KeyRecording recording(kept);
  kovir::RecordingBackend keys(page, {}, &recording);
  std::optional<kovir::RunReport> report;
  try {
    report.emplace(kovir::kRunReportPath,
                   kovir::RunFacts{"kovir (browser)", KOVIR_VERSION, "download", {}});
  } catch (const kovir::ReportError& e) {
    page.tell(std::string("no run report: ") + e.what());
  }
  kovir::Session session(keys, report ? report->watching_printer(printer) : printer,
                         report ? &*report : nullptr);
  session.run();
}

void run_scripted(const kovir::browser::TestScript& test, kovir::Printer& printer) {
  kovir::ScriptedBackend scripted(test.keys, test.clock_s);
  kovir::Session session(scripted, printer);
  session.run();
  scripted.ended();
}

}  // namespace

int main() {
  try {
    kovir::PagePrinter printer;
    if (const std::optional<kovir::browser::TestScript> test = kovir::browser::test_script()) {
      run_scripted(*test, printer);
    } else {
      run_on_page(printer);
    }
  } catch (const std::exception& e) {
    kovir::browser::tell(std::string("the program stopped: ") + e.what());
    std::fprintf(stderr, "kovir: %s\n", e.what());
  }
  kovir::browser::program_ended();
  return 0;
}
