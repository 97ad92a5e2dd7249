#include "platform/web/run_outputs.h"

#include <emscripten.h>

#include <cstdio>

namespace kovir {

namespace {
std::string recorded;
std::string report_kept;
}  // namespace

KeptKeyScript::KeptKeyScript() {
  recorded.clear();
}

KeptKeyScript::~KeptKeyScript() = default;

void KeptKeyScript::write(const std::string& text, bool) {
  recorded += text;
}

}  // namespace kovir

extern "C" {
// The recording so far, a key script (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* kovir_recorded_keys() {
  return kovir::recorded.c_str();
}
// The run report so far (JSON Lines); empty before the first line.
EMSCRIPTEN_KEEPALIVE const char* kovir_run_report() {
  kovir::report_kept.clear();
  if (std::FILE* file = std::fopen(kovir::kRunReportPath, "r")) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      kovir::report_kept.append(chunk, got);
    std::fclose(file);
  }
  return kovir::report_kept.c_str();
}
}
