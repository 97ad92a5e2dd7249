#include "app/book/run_book.h"

#include <ctime>

#include "app/book/layout_svg.h"
#include "app/outputs/counting_printer.h"
#include "app/outputs/new_file.h"
#include "generation/iterations.h"
#include "shell/random.h"

#ifndef KOVIR_VERSION
#define KOVIR_VERSION "0.0.0"
#endif

namespace kovir {

namespace {
constexpr const char* kWhat = "the run book";

std::string local_date_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}
}  // namespace

RunBook::RunBook(std::string path, RunBookSource source)
    : path_(std::move(path)), source_(std::move(source)) {
  check_new_file(path_, kWhat);
}

RunBook::RunBook(RunBookSource source) : source_(std::move(source)) {}

RunBook::~RunBook() = default;

void RunBook::problem_entered(const Records& records) {
  records_ = &records;
  problem_ = records;
  study_.begin(records, flows_);
}

GenerationView& RunBook::watching(GenerationView& screens) {
  screens_ = &screens;
  return *this;
}

void RunBook::layout_seeded(double seconds_since_midnight) {
  if (!built_.empty()) built_.back().seed_s = seconds_since_midnight;
}

void RunBook::generation_done(const Records& /*records*/) {
  finished_ = true;
  printed_at_end_ = printer_ ? printer_->printed() : 0;
}

Printer& RunBook::watching_printer(Printer& printer) {
  printer_ = std::make_unique<CountingPrinter>(printer);
  return *printer_;
}

void RunBook::prepare() {
  screens_->prepare();
}

void RunBook::header(int layout, int iteration) {
  Built b;
  b.layout.iteration = iteration;
  b.layout.number = layout;
  if (records_ != nullptr && iteration >= 1 && iteration <= 3) {
    b.layout.threshold = records_->rating_thresholds[static_cast<std::size_t>(iteration - 1)];
  }
  built_.push_back(b);
  screens_->header(layout, iteration);
}

// Kept before the screens show it, so that a window closed on this layout keeps it too; a
// printout that ends while it is shown prints it.
void RunBook::show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) {
  BookLayout* l = nullptr;
  if (!built_.empty() && records_ != nullptr) {
    l = &built_.back().layout;
    l->shown = true;
    l->rating = rating;
    l->placement_order = records_->placement_order;
    l->paths = std::make_shared<const std::string>(
        layout_paths(grid, grid_squares_of(problem_->grid_columns, problem_->grid_rows)));
  }
  const int printed_before = printer_ ? printer_->printed() : 0;
  const auto note_printed = [&] {
    if (l != nullptr && printer_ && printer_->printed() > printed_before) l->printed = true;
  };
  try {
    screens_->show(layout, iteration, rating, grid);
  } catch (...) {
    note_printed();
    throw;
  }
  note_printed();
}

void RunBook::iteration_done(int iteration, float best_rating) {
  screens_->iteration_done(iteration, best_rating);
}

// The rating of every layout as the run built it.
void RunBook::built(int layout, int iteration, const Records& records, LayoutMaker& maker) {
  if (!built_.empty()) {
    built_.back().layout.rating = records.total_closeness_rating;
    built_.back().rated = true;
  }
  screens_->built(layout, iteration, records, maker);
}

// A layout whose rating the run did not tell is built again, on a copy of the problem, from the
// clock value it was seeded from: the same problem and seed give the same layout. One whose seed
// was never read (the run ended in its pause) was not built.
RunBookContents RunBook::contents() const {
  RunBookContents c;
  c.version = KOVIR_VERSION;
  c.date = local_date_time();
  c.command = source_.command;
  c.problem_file = source_.problem_file;
  c.names = source_.names;
  c.title = source_.title;
  c.author = source_.author;
  c.notes = source_.notes;
  c.problem = problem_;
  if (problem_ && problem_->departments() >= 1) {
    c.study_before_exchange = study_.before_exchange(*problem_, flows_);
  }
  c.finished = finished_;
  // A printout after generation is the optimum screen's, of the best layout.
  c.best_printed = finished_ && printer_ && printer_->printed() > printed_at_end_;
  c.flows = flows_;
  if (!problem_) return c;
  std::optional<Records> copy;
  std::optional<LayoutMaker> maker;
  ProgramRandom random;
  for (const Built& b : built_) {
    if (!b.seed_s) continue;
    BookLayout l = b.layout;
    l.seed_s = *b.seed_s;
    if (!l.shown && !b.rated) {
      if (!maker) {
        copy = *problem_;
        maker.emplace(*copy);
      }
      l.rating = maker->build(*copy, random, *b.seed_s);
    }
    c.layouts.push_back(std::move(l));
  }
  return c;
}

std::string RunBook::html() const {
  return run_book_html(contents());
}

void RunBook::write() const {
  if (path_.empty()) throw NewFileError("the run book has no file to be written to");
  write_new_file(path_, html(), kWhat);
}

}  // namespace kovir
