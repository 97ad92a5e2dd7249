#include "app/book/run_book.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "app/book/layout_svg.h"
#include "app/book/run_book_page.h"
#include "app/book/run_book_study.h"
#include "app/outputs/counting_printer.h"
#include "app/outputs/new_file.h"
#include "generation/iterations.h"
#include "platform/files/whole_file.h"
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

struct RunBook::WorkerProblem {
  explicit WorkerProblem(const Records& records)
      : problem(records),
        partners(level_partners(problem)),
        squares(grid_squares_of(problem.grid_columns, problem.grid_rows)) {}
  const Records problem;
  const LevelPartners partners;
  const GridSquares squares;
  ProgramRandom random;  // the third worker's own

  // The copies of shown layouts' grids whose outlines are made, to be used again: the run takes
  // one for each shown layout, the outlines' workers give them back.
  Table<LayoutCell> take_laid() {
    const std::lock_guard<std::mutex> lock(laid_mutex);
    if (laid_free.empty()) return {};
    Table<LayoutCell> laid = std::move(laid_free.back());
    laid_free.pop_back();
    return laid;
  }
  void give_back(Table<LayoutCell>& laid) {
    const std::lock_guard<std::mutex> lock(laid_mutex);
    laid_free.push_back(std::move(laid));
  }
  std::mutex laid_mutex;
  std::vector<Table<LayoutCell>> laid_free;
};

RunBook::RunBook(std::string path, RunBookSource source, Work work)
    : path_(std::move(path)),
      source_(std::move(source)),
      workers_{BookWorker(work == Work::Beside), BookWorker(work == Work::Beside),
               BookWorker(work == Work::Beside)},
      study_section_worker_(work == Work::Beside),
      page_worker_(work == Work::Beside) {
  check_new_file(path_, kWhat);
}

RunBook::RunBook(RunBookSource source, Work work)
    : source_(std::move(source)),
      workers_{BookWorker(work == Work::Beside), BookWorker(work == Work::Beside),
               BookWorker(work == Work::Beside)},
      study_section_worker_(work == Work::Beside),
      page_worker_(work == Work::Beside) {}

// What the workers made is let go of by the worker that made it, side by side, and the page made
// beside the program by its worker: 3000 shown layouts' texts let go of on one thread, each given
// back to the allocator of another thread, were a twentieth of the run.
RunBook::~RunBook() {
  if (!page_worker_.beside()) return;
  page_worker_.settle();
  for (BookWorker& w : workers_) w.settle();
  workers_[0].add([this] { let_go_of_made(0); });
  workers_[1].add([this] { let_go_of_made(1); });
  workers_[2].add([this] { let_go_of_made(2); });
  page_worker_.add([this] { early_ = {}; });
  for (BookWorker& w : workers_) w.settle();
  page_worker_.settle();
  // They end side by side, each waited for as it is destroyed.
  page_worker_.end_soon();
  study_section_worker_.end_soon();
  for (BookWorker& w : workers_) w.end_soon();
}

// The outlines and cards of every other shown layout are the first or second worker's, their
// steps the third's; what a copy of the contents still shares is left to it.
void RunBook::let_go_of_made(int worker) {
  int outlines = 0;
  for (Built& b : built_) {
    if (!b.work) continue;
    const bool its = worker == 2 || outlines++ % 2 == worker;
    if (!its || b.work.use_count() != 1) continue;
    if (worker == 2) {
      std::string().swap(b.work->steps);
    } else {
      b.work->paths = {};
      std::string().swap(b.work->card);
    }
  }
}

void RunBook::set_flows(std::vector<std::vector<float>> flows) {
  drop_early_page();
  flows_ = std::move(flows);
}

void RunBook::problem_entered(const Records& records) {
  drop_early_page();
  // The pieces given for a problem before hold it by its address.
  for (BookWorker& w : workers_) w.settle();
  records_ = &records;
  problem_ = records;
  worker_problem_ = std::make_shared<WorkerProblem>(records);
  study_.begin(records, flows_);
}

GenerationView& RunBook::watching(GenerationView& screens) {
  screens_ = &screens;
  return *this;
}

void RunBook::layout_seeded(double seconds_since_midnight) {
  drop_early_page();
  if (!built_.empty()) built_.back().seed_s = seconds_since_midnight;
}

void RunBook::generation_done(const Records& /*records*/) {
  drop_early_page();
  finished_ = true;
  printed_at_end_ = printer_ ? printer_->printed() : 0;
  make_page_beside();
}

Printer& RunBook::watching_printer(Printer& printer) {
  printer_ = std::make_unique<CountingPrinter>(printer);
  return *printer_;
}

void RunBook::prepare() {
  screens_->prepare();
}

void RunBook::header(int layout, int iteration) {
  drop_early_page();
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
  drop_early_page();
  BookLayout* l = nullptr;
  if (!built_.empty() && records_ != nullptr) {
    l = &built_.back().layout;
    l->shown = true;
    l->rating = rating;
    l->placement_order = records_->placement_order;
    give_worker(built_.back(), grid);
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

// The worker makes a shown layout's outlines from a copy of its squares, and its steps from its
// seed, on the problem as the chart was confirmed. The pieces hold the layout's work and the
// workers' problem by their addresses (both outlive the workers, which end first), so that they
// allocate nothing.
void RunBook::give_worker(Built& b, const Table<LayoutCell>& grid) {
  auto work = std::make_shared<ShownWork>();
  b.work = work;
  WorkerProblem* problem = worker_problem_.get();
  // Copied whole, into the storage of one given back where there is one.
  work->laid = problem->take_laid();
  work->laid = grid;
  work->figures.iteration = b.layout.iteration;
  work->figures.number = b.layout.number;
  work->figures.threshold = b.layout.threshold;
  work->figures.rating = b.layout.rating;
  ShownWork* shown = work.get();
  workers_[static_cast<std::size_t>(outlines_given_++ % 2)].add_soon([shown, problem] {
    // Room for about as much as the worker's card before.
    thread_local std::size_t card_before = 0;
    shown->card.reserve(card_before + card_before / 8 + 256);
    const Stretch paths =
        append_shown_card(shown->card, shown->figures, shown->laid, problem->problem.grid_columns,
                          problem->problem.grid_rows);
    problem->give_back(shown->laid);
    shown->paths = std::string_view(shown->card).substr(paths.at, paths.size);
    card_before = shown->card.size();
    shown->paths_made = true;
  });
  if (b.seed_s) {
    // The third worker alone draws with the problem's random source.
    shown->seed_s = *b.seed_s;
    workers_[2].add_soon([shown, problem] {
      shown->steps =
          worked_in_short(problem->problem, problem->partners, problem->random, shown->seed_s);
      shown->steps_made = true;
    });
  }
}

void RunBook::iteration_done(int iteration, float best_rating) {
  screens_->iteration_done(iteration, best_rating);
}

// The rating of every layout as the run built it.
void RunBook::built(int layout, int iteration, const Records& records, LayoutMaker& maker) {
  drop_early_page();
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
  page_worker_.settle();
  return contents_at(local_date_time(), printer_ ? printer_->printed() : 0);
}

RunBookContents RunBook::contents_at(std::string date, int printed) const {
  RunBookContents c;
  c.version = KOVIR_VERSION;
  c.date = std::move(date);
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
  c.best_printed = finished_ && printer_ && printed > printed_at_end_;
  c.flows = flows_;
  if (!problem_) return c;
  for (BookWorker& w : workers_) w.settle();
  std::optional<Records> copy;
  std::optional<LayoutMaker> maker;
  ProgramRandom random;
  for (const Built& b : built_) {
    if (!b.seed_s) continue;
    BookLayout l = b.layout;
    l.seed_s = *b.seed_s;
    if (b.work) {
      // Shared with the work, which is done: the worker has settled.
      if (b.work->paths_made) {
        l.paths = std::shared_ptr<const std::string_view>(b.work, &b.work->paths);
        // Its card holds the figures it was shown with: a rating told again makes it anew.
        const BookLayout& f = b.work->figures;
        if (f.iteration == l.iteration && f.number == l.number && f.threshold == l.threshold &&
            f.rating == l.rating) {
          l.card = {b.work, &b.work->card};
        }
      }
      if (b.work->steps_made) l.steps_in_short = {b.work, &b.work->steps};
    }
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

// Once generation is over the book changes only with the date it tells and a printout of the
// best layout, which the optimum screen offers: the page is made beside the program from then,
// its study section side by side with the rest.
void RunBook::make_page_beside() {
  if (!page_worker_.beside() || !problem_) return;
  // The page's worker waits for the others: all their pieces are theirs first.
  for (BookWorker& w : workers_) w.hand_over();
  early_given_ = true;
  page_worker_.add([this] {
    std::string date = local_date_time();
    auto contents = std::make_shared<const RunBookContents>(contents_at(date, printed_at_end_));
    const RunBookContents& c = *contents;
    std::string study;
    bool study_made = false;
    // Its piece holds what it reads and writes here by their addresses: it ends before they do.
    struct Settled {
      explicit Settled(BookWorker& w) : worker(w) {}
      BookWorker& worker;
      Settled(const Settled&) = delete;
      Settled& operator=(const Settled&) = delete;
      ~Settled() { worker.settle(); }
    } settled{study_section_worker_};
    study_section_worker_.add([&c, &study, &study_made] {
      study = study_section(c);
      study_made = true;
    });
    // In parts, the shown layouts' cards shared with the contents, and so written.
    PageParts page;
    page_before_study(page, c);
    study_section_worker_.settle();
    page.text() += study_made ? study : study_section(c);
    page.text() += kPageEnd;
    std::unique_ptr<UnnamedFile> file;
    if (!path_.empty()) file = std::make_unique<UnnamedFile>(path_, page.parts());
    early_ = {std::move(date), std::move(contents), std::move(page), std::move(file), true};
  });
}

void RunBook::drop_early_page() {
  if (!early_given_) return;
  page_worker_.settle();
  early_ = {};
  early_given_ = false;
}

const RunBook::EarlyPage* RunBook::early_page() const {
  if (!early_given_) return nullptr;
  page_worker_.settle();
  const bool printed_since = printer_ && printer_->printed() > printed_at_end_;
  if (!early_.made || printed_since || early_.date != local_date_time()) return nullptr;
  return &early_;
}

std::string RunBook::html() const {
  if (const EarlyPage* early = early_page()) return early->page.joined();
  return run_book_html(contents());
}

void RunBook::write() const {
  if (path_.empty()) throw NewFileError("the run book has no file to be written to");
  if (const EarlyPage* early = early_page()) {
    if (early->file && name_new_file(path_, *early->file, kWhat)) return;
    write_new_file(path_, early->page.joined(), kWhat);
    return;
  }
  // Made again: what was written ahead is let go of first.
  if (early_given_) early_.file.reset();
  write_new_file(path_, html(), kWhat);
}

}  // namespace kovir
