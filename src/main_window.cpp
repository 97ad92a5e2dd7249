// kovir: the plant-layout generator in its window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/outputs/new_file.h"
#include "app/outputs/run_observers.h"
#include "app/outputs/run_report.h"
#include "app/program/front_door.h"
#include "app/program/replay.h"
#include "app/program/run_files.h"
#include "app/program/session.h"
#include "app/program/title_icon.h"
#include "app/program/typing_pace.h"
#include "platform/imaging/page_snapshots.h"
#include "platform/printing/printers.h"
#include "platform/process/stop_signals.h"
#include "platform/replay/key_recording.h"
#include "platform/replay/key_script.h"
#include "platform/replay/recording_backend.h"
#include "platform/window/window_backend.h"

namespace {
// Assembles a windowed run as a chain of layers and turns its end into an exit status. Keys come
// from the window, through an optional recording and typing layer, then through the typing pace,
// to the session; printouts pass through the report and the run's files on their way to the
// printer. The problem file, the report, the record file and the key script are set up before the
// window exists. Later objects hold references to earlier ones, so the order of the declarations
// in main is also the order of safe destruction. After the run the files are finished first, and
// only then is the status chosen: signal, unwritten file, report failure, success.
constexpr const char* kUsage =
    "Usage: kovir [--printer DEST] [--paper a4|letter] [--keys-file FILE]\n"
    "             [--keys-pace fast|real] [--record FILE] [--report FILE]\n"
    "             [--problem FILE] [--save-problem FILE] [--book FILE.html]\n"
    "             [--renderer auto|accelerated|software] [--help] [--version]\n"
    "Builds plant layouts from a relations chart, in a window.\n\n"
    "  --printer DEST    where printouts go: auto (the default: the system's default\n"
    "                    printer, or where no print server has one, PDF files\n"
    "                    kovir-printout-N.pdf in the current folder, never over a\n"
    "                    file; told once on stderr), cups (the default printer only),\n"
    "                    cups:QUEUE, file:PATH (appended as text), pdf:PATH (one PDF a\n"
    "                    printout: PATH, then PATH-2, PATH-3 ...) or none\n"
    "  --paper SIZE      the PDF printer's paper, a4 or letter (default: the locale's)\n"
    "  --keys-file FILE  types the key script in FILE first, then the keyboard is\n"
    "                    yours\n"
    "  --keys-pace PACE  fast (the default): the key file is typed as fast as the\n"
    "                    program reads it, and its waits pass at once; real: its\n"
    "                    waits and animations take their time\n"
    "  --record FILE     keeps every key pressed in a new FILE as a key script that\n"
    "                    kovir-replay --keys-file plays back to the same run\n"
    "  --report FILE     writes the options, the problem, every layout built and the\n"
    "                    best one to a new FILE as JSON Lines\n"
    "  --problem FILE    types the problem file FILE (TOML) into the entry screens, up\n"
    "                    to the relations chart's closing prompt; a file with faults is\n"
    "                    told line by line (status 2)\n"
    "  --save-problem FILE  writes the problem as typed to a new FILE once the chart\n"
    "                    is confirmed\n"
    "  --book FILE.html  writes the run as one HTML page to a new FILE at its end\n"
    "  --renderer KIND   how the window is drawn: auto (the default; the graphics card\n"
    "                    where there is one), accelerated, or software (no OpenGL);\n"
    "                    also taken from KOVIR_RENDERER\n"
    "  --help            show this help and end\n"
    "  --version         show the version and end\n\n"
    "In the window: Alt+Enter switches full screen, F12 saves the page as kovir-N.png,\n"
    "Ctrl+C puts the page's text on the clipboard; closing the window ends at once.\n\n"
    "Exit status: 0 when the program ended; 1 when it could not run or a file was not\n"
    "written whole (the report); 2 for a wrong option or a printer that can never print;\n"
    "129, 130 and 143 when ended by SIGHUP, SIGINT and SIGTERM.\n";

constexpr int kIconSizePx = 64;

// The option beats the environment variable, and the variable beats auto: with
// KOVIR_RENDERER=software and --renderer accelerated the result is accelerated.
kovir::RendererChoice renderer_choice(const kovir::Options& o) {
  const char* from_environment = std::getenv("KOVIR_RENDERER");
  // A variable that is set but empty counts as unset. The pointer is tested before it is read,
  // since getenv returns null for a missing name.
  const std::string name =
      o.renderer ? *o.renderer
                 : (from_environment && *from_environment ? from_environment : "auto");
  const auto choice = kovir::renderer_choice_named(name);
  if (!choice) {
    // The name may have come from the environment, so a misspelt KOVIR_RENDERER stops the start
    // just as a misspelt option does.
    throw kovir::OptionsError("the renderer is auto, accelerated or software, not " + name);
  }
  return *choice;
}

}  // namespace

int main(int argc, char** argv) {
  kovir::install_stop_signals();
  return kovir::front_door_main(argc, argv, "kovir", false, kUsage, [](const kovir::Options& o) {
    kovir::RunFiles files(o);  // a problem file's faults are told before any window opens
    std::optional<kovir::RunReport> report;
    if (o.report) {
      // The labels come out of the problem file, which is why files has to be built before the
      // report.
      report.emplace(*o.report, kovir::report_facts(o, files.labels()));
      report->set_flows(files.flows());
      // Told at once, while the window goes on: the run is not stopped for its report.
      report->on_failure([&o](const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", o.program.c_str(), why.c_str());
      });
    }
    std::unique_ptr<kovir::KeyScriptFile> record_file;
    std::unique_ptr<kovir::KeyRecording> recording;
    if (o.record) {
      record_file = std::make_unique<kovir::KeyScriptFile>(*o.record);
      // The recording writes through a reference to the script file, so the file is made first
      // and, being declared first, is destroyed last.
      recording = std::make_unique<kovir::KeyRecording>(*record_file);
    }
    // The problem's keys stand before the key file's, so the file's first key lands at the chart's
    // closing prompt. Parsing here means a script that is refused throws before a window opens.
    const std::vector<kovir::ScriptStep> typed = kovir::parse_key_script(
        files.problem_keys() + (o.keys_file ? kovir::read_key_file(*o.keys_file) : ""));
    kovir::WindowSettings settings;
    settings.renderer = renderer_choice(o);
    settings.icon = [] { return std::optional<kovir::RgbImage>(kovir::title_icon(kIconSizePx)); };
    kovir::WindowBackend window(settings);
    if (record_file) {
      // Set only now because the message needs a window to appear in; the file itself was opened
      // earlier.
      record_file->on_stop([&window](const std::string& message) { window.tell(message); });
    }
    // From here on a report that cannot be written is told in the window's title too.
    if (report) report->on_failure([&window](const std::string& why) { window.tell(why); });
    window.on_save_page([](const kovir::Page& page) {
      return kovir::snapshot_message(kovir::save_page_snapshot(page, "."));
    });
    // A saved script typed first, or a recording: the keys go through the recording backend.
    std::optional<kovir::RecordingBackend> keys;
    // With none of the three, keys stays empty and the window serves as the backend directly.
    if (o.record || o.keys_file || files.has_problem()) {
      // Either half may be idle: with --record alone typed has no steps, and without --record
      // recording.get() is null.
      keys.emplace(window, typed, recording.get(), o.keys_pace == kovir::KeysPace::Real);
    }
    // A problem file's keys are typed at typing speed, so that the entry screens fill visibly.
    kovir::TypingPace paced(keys ? static_cast<kovir::Backend&>(*keys) : window,
                            files.problem_key_count());
    // Printer and session share this outermost layer; a session given window instead would bypass
    // the typed keys and the recording.
    kovir::Backend& backend = paced;
    const auto printer = kovir::make_printer(o.printer, backend, o.paper);
    // The wrappers nest: the session prints to the one from files, which passes on to the
    // report's, if there is one, and that to the real printer.
    kovir::Printer& used =
        files.watching_printer(report ? report->watching_printer(*printer) : *printer);
    kovir::RunObservers observers;
    if (report) observers.add(*report);
    files.watch(observers);
    // The session gets a null pointer rather than an empty list when nothing observes the run.
    kovir::Session session(backend, used, observers.empty() ? nullptr : &observers);
    const kovir::EndReason end = session.run();
    // The book is written however the run ended. A signal that comes meanwhile is kept by the
    // window's listening, and ends the program as that signal does once the book is whole.
    std::optional<std::string> unwritten;
    try {
      files.finish();
    } catch (const kovir::NewFileError& e) {
      // Kept instead of thrown on, so that a signal can still decide the exit status.
      unwritten = e.what();
    }
    // Asked after finish, so a signal that came while the book was being written counts too.
    const std::optional<int> signal = kovir::stop_signal_taken();
    if (end == kovir::EndReason::Signalled || signal) {
      // The return below skips the throw further down, so the failure has to be told here or it
      // would be lost.
      if (unwritten) std::fprintf(stderr, "%s: %s\n", o.program.c_str(), unwritten->c_str());
      // A run that ended as signalled with no signal left to take counts as SIGTERM, status 143.
      return kovir::status_of_signal(signal.value_or(SIGTERM));
    }
    if (unwritten) throw kovir::NewFileError(*unwritten);
    // A run that went well still ends with 1 if its report failed, since that failure did not stop
    // it.
    return report && report->failure() ? 1 : 0;
  });
}
