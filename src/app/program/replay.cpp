#include "app/program/replay.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "app/outputs/run_observers.h"
#include "app/outputs/run_report.h"
#include "app/program/run_files.h"
#include "app/program/session.h"
#include "app/program/through_keys.h"
#include "platform/files/input_file.h"
#include "platform/files/png_file.h"
#include "platform/printing/printers.h"
#include "platform/replay/headless_backend.h"

namespace kovir {

namespace {
std::runtime_error cannot_read(const std::string& path, const std::string& why) {
  return std::runtime_error("cannot read the key file " + path + ": " + why);
}

// The name of the page at the n-th key wait in the screenshots folder.
std::string key_wait_png(const std::string& folder, int n) {
  return (std::filesystem::path(folder) / ("kovir-" + std::to_string(n) + ".png")).string();
}

// Whether `name` is kovir-N.png for some number N.
bool is_key_wait_png(std::string_view name) {
  constexpr std::string_view kStart = "kovir-";
  constexpr std::string_view kEnd = ".png";
  if (name.size() <= kStart.size() + kEnd.size() || name.substr(0, kStart.size()) != kStart ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  const std::string_view number =
      name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  return number.find_first_not_of("0123456789") == std::string_view::npos;
}

// A screenshots folder must be there, writable, and hold no pages of an earlier run, which a
// shorter run would leave mixed with its own.
void check_screenshots_folder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw std::runtime_error("cannot write the screenshots to " + folder + ": it is no folder");
  }
  check_output_path(key_wait_png(folder, 1));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (is_key_wait_png(name)) {
      throw std::runtime_error("cannot write the screenshots to " + folder + ": it holds " + name +
                               " already, from an earlier run");
    }
  }
  if (error) {
    throw std::runtime_error("cannot write the screenshots to " + folder + ": " + error.message());
  }
}

// The pages at the key waits, kovir-1.png on. A page that cannot be written ends the pages (a
// folder with a page missing in the middle would pass for a whole run's) and not the run.
struct PageFolder {
  std::string folder;
  int written = 0;
  std::optional<std::string> failure;

  void write(const Page& page) {
    if (failure) return;
    try {
      write_png(key_wait_png(folder, written + 1), page_image(page));
      ++written;
    } catch (const std::runtime_error& e) {
      failure = std::string(e.what()) +
                (written == 0 ? "; no page was written"
                              : "; the pages after kovir-" + std::to_string(written) +
                                    ".png were not written");
    }
  }
  // What the folder holds, for a message; "" when nothing.
  std::string held() const {
    if (written == 0) return "";
    return (written == 1 ? "the page kovir-1.png"
                         : "the pages kovir-1.png to kovir-" + std::to_string(written) + ".png") +
           " in " + folder;
  }
};

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// A run stopped at the limit of virtual time writes nothing more; what it wrote while it ran
// stays (the saved problem, the report, the pages).
std::string stopped_at_time_limit(const Options& options, const RunFiles& files,
                                  const std::optional<RunReport>& report, const PageFolder& pages) {
  std::vector<std::string> written = files.written();
  std::vector<std::string> not_written;
  if (report) {
    // A report that could not be written whole holds its lines up to the failure.
    written.push_back("the report " + *options.report +
                      (report->failure() ? " up to its last whole line" : ""));
  }
  if (!pages.held().empty()) written.push_back(pages.held());
  if (options.screenshot) not_written.push_back("the screenshot " + *options.screenshot);
  if (options.tones) not_written.push_back("the tones " + *options.tones);
  for (const std::string& f : files.not_written()) not_written.push_back(f);
  std::string told = "the replay was stopped after " +
                     std::to_string(static_cast<int>(HeadlessBackend::kReplayLimitSeconds)) +
                     " seconds (two days) of virtual time; ";
  told += written.empty() ? "nothing was written" : "written before the stop: " + listed(written);
  if (!written.empty() && !not_written.empty()) told += "; not written: " + listed(not_written);
  for (const auto& failure : {pages.failure, report ? report->failure() : std::nullopt}) {
    if (failure) told += "\n" + options.program + ": " + *failure;
  }
  return told;
}

// One line a tone, "frequency duration", each as printf's %g writes it in the "C" locale.
std::string tones_text(const std::vector<ToneRecord>& tones) {
  std::string text;
  const auto put = [&](float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                   std::chars_format::general, 6)
                         .ptr;
    text.append(buffer, end);
  };
  for (const ToneRecord& t : tones) {
    put(t.frequency_hz);
    text += ' ';
    put(t.duration_ticks);
    text += '\n';
  }
  return text;
}
}  // namespace

std::string read_key_file(const std::string& path) {
  try {
    return read_input_file(path, kMaxKeyFileBytes);
  } catch (const InputFileUnreadable& e) {
    throw cannot_read(path, e.what());
  }
}

void replay(const std::string& script, const Options& options) {
  // Refused before any work: an output file that could never be written.
  if (options.screenshot) check_output_path(*options.screenshot);
  if (options.tones) check_output_path(*options.tones);
  if (options.screenshots) check_screenshots_folder(*options.screenshots);
  // A problem file is typed in first; the script goes on from the chart's closing prompt.
  RunFiles files(options);
  // The study needs only the chart confirmed: with no keys of its own, the replay confirms it.
  const bool study_only = options.study && files.has_problem() && script.empty();
  std::vector<ScriptStep> steps =
      parse_key_script(files.problem_keys() + (study_only ? "{Space}" : script));
  HeadlessBackend backend(std::move(steps), options.clock_s.value_or(0.0));
  const auto printer = make_printer(options.printer, backend, options.paper);
  std::optional<RunReport> report;
  if (options.report) {
    report.emplace(*options.report, report_facts(options, files.labels()));
    report->set_flows(files.flows());
  }
  RunObservers observers;
  if (report) observers.add(*report);
  files.watch(observers);
  ThroughKeys through;
  if (options.through) {
    observers.add(through);
    backend.on_script_done([&] { return through.next(backend.input_cursor().has_value()); });
  }
  Printer& reported = report ? report->watching_printer(*printer) : *printer;
  Session session(backend, files.watching_printer(reported),
                  observers.empty() ? nullptr : &observers);
  PageFolder pages;
  if (options.screenshots) {
    pages.folder = *options.screenshots;
    backend.on_key_wait([&] { pages.write(session.machine().page()); });
  }
  session.run();
  if (backend.time_limit_reached()) {
    throw std::runtime_error(stopped_at_time_limit(options, files, report, pages));
  }
  // Each output on its own: one that cannot be written is told, and the others are written.
  std::vector<std::string> failures;
  if (pages.failure) failures.push_back(*pages.failure);
  const auto output = [&](const std::function<void()>& write) {
    try {
      write();
    } catch (const std::runtime_error& e) {
      failures.emplace_back(e.what());
    }
  };
  if (options.screenshot) {
    output([&] { write_png(*options.screenshot, page_image(session.machine().page())); });
  }
  if (options.tones) output([&] { write_file_whole(*options.tones, tones_text(backend.tones())); });
  output([&] { files.finish(); });
  if (report && report->failure()) failures.push_back(*report->failure());
  if (!failures.empty()) {
    std::string told;
    for (const std::string& f : failures)
      told += (told.empty() ? "" : "\n" + options.program + ": ") + f;
    throw std::runtime_error(told);
  }
}

}  // namespace kovir
