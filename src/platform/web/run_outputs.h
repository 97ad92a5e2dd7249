#pragma once
// What a run in the browser leaves for the user to download besides its printouts: the
// recording of the keys (a key script that kovir-replay plays back to the same run) and the run
// report (JSON Lines, kept in the page's memory as a file). The page's script asks for them
// through kovir_recorded_keys and kovir_run_report.

#include <string>

#include "platform/replay/key_recording.h"

namespace kovir {

// The run report's file in the page's memory.
inline constexpr const char* kRunReportPath = "/kovir-report.jsonl";

// The recording, kept as text for the page to download at any time.
class KeptKeyScript final : public KeyScriptSink {
 public:
  KeptKeyScript();
  ~KeptKeyScript() override;
  KeptKeyScript(const KeptKeyScript&) = delete;
  KeptKeyScript& operator=(const KeptKeyScript&) = delete;
  void write(const std::string& text, bool keep) override;
};

}  // namespace kovir
