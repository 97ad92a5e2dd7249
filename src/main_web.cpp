// kovir in a browser: the program on the page's canvas (platform/web/), with its keys recorded,
// its run reported and its run book kept for the page's downloads; or, when a test gave the page
// a key script, on the replay's scripted keys and virtual time, shown on the same canvas. A
// problem file given to the page is typed in first, up to the relations chart's closing prompt.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/book/run_book.h"
#include "app/outputs/run_observers.h"
#include "app/outputs/run_report.h"
#include "app/problem/plant_problem.h"
#include "app/problem/problem_file.h"
#include "app/problem/problem_typing.h"
#include "app/program/session.h"
#include "app/program/typing_pace.h"
#include "platform/replay/key_script.h"
#include "platform/replay/recording_backend.h"
#include "platform/web/browser.h"
#include "platform/web/page_printer.h"
#include "platform/web/run_outputs.h"
#include "platform/web/scripted_backend.h"
#include "platform/web/web_backend.h"

namespace {

constexpr const char* kProgram = "kovir (browser)";

// The problem file the page opened, read and checked.
struct OpenedProblem {
  std::string name;
  kovir::PlantProblem problem;
  std::string keys;  // its key script, up to the chart's closing prompt
  std::size_t key_count = 0;
};

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The page's problem, if it has one that passes the check; a file with faults is told on the
// page, and the program then runs without it.
std::optional<OpenedProblem> opened_problem() {
  const std::optional<kovir::browser::PageProblem> given = kovir::browser::opened_problem();
  if (!given) return std::nullopt;
  try {
    OpenedProblem opened{given->name, kovir::parse_problem(given->text, given->name), {}, 0};
    opened.keys = kovir::problem_keys(opened.problem).whole();
    for (const kovir::ScriptStep& step : kovir::parse_key_script(opened.keys)) {
      opened.key_count += step.is_key() ? 1 : 0;
    }
    return opened;
  } catch (const kovir::ProblemFileFaults& e) {
    kovir::browser::show_problem_faults(joined_lines(e.messages));
    return std::nullopt;
  }
}

// The problem of the run as its chart was confirmed, as the problem file that --save-problem
// writes: what the page's "Share problem" carries for a problem typed by hand.
std::string typed_problem;

class TypedProblem final : public kovir::RunObserver {
 public:
  explicit TypedProblem(const std::optional<OpenedProblem>& opened)
      : names_(opened ? opened->problem.names : std::vector<std::string>{}) {
    typed_problem.clear();
  }
  void problem_entered(const kovir::Records& records) override {
    typed_problem = kovir::problem_file_text(
        kovir::problem_of(records, names_),
        std::string("A problem typed into KOVIR ") + KOVIR_VERSION + " (browser).");
  }
  kovir::GenerationView& watching(kovir::GenerationView& screens) override { return screens; }
  void layout_seeded(double /*seconds_since_midnight*/) override {}
  void generation_done(const kovir::Records& /*records*/) override {}

 private:
  std::vector<std::string> names_;
};

// The run book of the run under way, and the last one's page once it has ended.
const kovir::RunBook* book_under_way = nullptr;
std::string book_kept;

class BookOfTheRun {
 public:
  explicit BookOfTheRun(const std::optional<OpenedProblem>& opened)
      : book_(kovir::RunBookSource{kProgram, opened ? opened->name : "",
                                   opened ? opened->problem.names : std::vector<std::string>{},
                                   opened ? opened->problem.labels.title : "",
                                   opened ? opened->problem.labels.author : "",
                                   opened ? opened->problem.labels.notes : ""}) {
    if (opened) book_.set_flows(opened->problem.flows);
    book_under_way = &book_;
  }
  ~BookOfTheRun() {
    book_under_way = nullptr;
    // Also when the run ends by an exception: a book that cannot be written out now (no memory
    // left) is the one thing lost, not the program.
    try {
      book_kept = book_.html();
    } catch (const std::exception&) {
      book_kept.clear();
    }
  }
  BookOfTheRun(const BookOfTheRun&) = delete;
  BookOfTheRun& operator=(const BookOfTheRun&) = delete;

  kovir::RunBook& book() { return book_; }
  // At the end of a run that got as far as a problem: the book is offered as a download (a
  // browser that refuses it now leaves it to the page's "Run book" button).
  void offer(kovir::Backend& page) const {
    if (!book_.has_problem()) return;
    if (const std::optional<std::string> refused = kovir::browser::offer_run_book(book_.html())) {
      page.tell("the run book is under \"Run book\" (" + *refused + ")");
    }
  }

 private:
  kovir::RunBook book_;
};

void run_on_page(kovir::Printer& printer, const std::optional<OpenedProblem>& opened) {
  kovir::WebBackend page;
  kovir::KeptKeyScript kept;
  kovir::KeyRecording recording(kept);
  kovir::RecordingBackend keys(page, kovir::parse_key_script(opened ? opened->keys : std::string()),
                               &recording);
  // A problem's keys are typed at typing speed, so that the entry screens fill visibly.
  kovir::TypingPace paced(keys, opened ? opened->key_count : 0);
  std::optional<kovir::RunReport> report;
  try {
    std::vector<std::pair<std::string, std::string>> given;
    if (opened) given.emplace_back("problem", opened->name);
    kovir::RunFacts facts{kProgram, KOVIR_VERSION, "download", given};
    if (opened) {
      facts.title = opened->problem.labels.title;
      facts.author = opened->problem.labels.author;
      facts.notes = opened->problem.labels.notes;
    }
    report.emplace(kovir::kRunReportPath, facts);
  } catch (const kovir::ReportError& e) {
    page.tell(std::string("no run report: ") + e.what());
  }
  BookOfTheRun book(opened);
  TypedProblem typed(opened);
  kovir::RunObservers observers;
  if (report) observers.add(*report);
  observers.add(book.book());
  observers.add(typed);
  kovir::Session session(
      paced, book.book().watching_printer(report ? report->watching_printer(printer) : printer),
      &observers);
  session.run();
  book.offer(paced);
}

void run_scripted(const kovir::browser::TestScript& test, kovir::Printer& printer,
                  const std::optional<OpenedProblem>& opened) {
  kovir::ScriptedBackend scripted((opened ? opened->keys : std::string()) + test.keys,
                                  test.clock_s);
  BookOfTheRun book(opened);
  TypedProblem typed(opened);
  kovir::RunObservers observers;
  observers.add(book.book());
  observers.add(typed);
  kovir::Session session(scripted, book.book().watching_printer(printer), &observers);
  session.run();
  book.offer(scripted);
  scripted.ended();
}

}  // namespace

// Called by the page's script.
extern "C" {
// The run book of the run so far (HTML, UTF-8), or of the run that ended.
EMSCRIPTEN_KEEPALIVE const char* kovir_run_book() {
  if (book_under_way != nullptr) book_kept = book_under_way->html();
  return book_kept.c_str();
}
// The problem of the run as its chart was confirmed, as a problem file; empty before that.
EMSCRIPTEN_KEEPALIVE const char* kovir_typed_problem() {
  return typed_problem.c_str();
}
// The check of a problem file before it is opened: its faults, one a line; empty when it has
// none. `text` holds `length` bytes.
EMSCRIPTEN_KEEPALIVE const char* kovir_problem_faults(const char* text, int length,
                                                      const char* name) {
  static std::string faults;
  faults.clear();
  try {
    kovir::parse_problem(std::string_view(text, static_cast<std::size_t>(length)), name);
  } catch (const kovir::ProblemFileFaults& e) {
    faults = joined_lines(e.messages);
  }
  return faults.c_str();
}
}

int main() {
  try {
    kovir::PagePrinter printer;
    const std::optional<OpenedProblem> opened = opened_problem();
    if (const std::optional<kovir::browser::TestScript> test = kovir::browser::test_script()) {
      run_scripted(*test, printer, opened);
    } else {
      run_on_page(printer, opened);
    }
  } catch (const std::exception& e) {
    kovir::browser::tell(std::string("the program stopped: ") + e.what());
    std::fprintf(stderr, "kovir: %s\n", e.what());
  }
  kovir::browser::program_ended();
  return 0;
}
