#pragma once
// The run book (`--book FILE.html`): watches the run and, at its end (also when the window is
// closed early: what was built so far), writes one self-contained HTML page of it, whole or not
// at all and never over an existing file. The page is made beside the program as generation
// ends, while the optimum layout screen is shown, and written ahead into a file of no name
// (where the file system makes one) that takes the book's name when the book is written; it is
// made again when it is asked for at another date than it tells, or after the best layout was
// printed.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/book/book_worker.h"
#include "app/book/run_book_page.h"
#include "app/outputs/study_json.h"
#include "generation/run_observer.h"

namespace kovir {

class CountingPrinter;
class Printer;
class UnnamedFile;

// Where the run came from, as the book tells it.
struct RunBookSource {
  std::string command;             // the command line
  std::string problem_file;        // the problem file it was opened from, if any
  std::vector<std::string> names;  // the departments' names, from department 1, if any
  std::string title = {};          // the problem file's title, author and notes, if any
  std::string author = {};
  std::string notes = {};
};

class RunBook final : public RunObserver, private GenerationView {
 public:
  // How a shown layout's outlines and steps are made: beside the run, or at once as it is shown
  // (as they are where no thread can be had). The page is the same.
  enum class Work { Beside, AtOnce };
  // Throws NewFileError when FILE cannot be made.
  RunBook(std::string path, RunBookSource source, Work work = Work::Beside);
  // A book written to no file, for its html() (the browser offers it as a download).
  explicit RunBook(RunBookSource source, Work work = Work::Beside);
  ~RunBook() override;
  RunBook(const RunBook&) = delete;
  RunBook& operator=(const RunBook&) = delete;

  // The problem file's from-to chart of flows, for the book's study: a row a department.
  void set_flows(std::vector<std::vector<float>> flows);

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override;
  void layout_seeded(double seconds_since_midnight) override;
  void generation_done(const Records& records) override;
  // The printer the program is to use: `printer`, with the book told of every printout that
  // was printed to its end, so that it can say which layouts were printed.
  Printer& watching_printer(Printer& printer);

  // What the book holds so far: the ratings of the layouts that were not shown are worked out
  // again from the clock values they were seeded from.
  RunBookContents contents() const;
  // Whether the chart was confirmed: the book has a problem to show.
  bool has_problem() const { return problem_.has_value(); }
  // The page of the run so far.
  std::string html() const;
  // Writes the book of the run so far to its file. Throws NewFileError (also for a book made
  // without a file).
  void write() const;

 private:
  void prepare() override;
  void header(int layout, int iteration) override;
  void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) override;
  void iteration_done(int iteration, float best_rating) override;
  void built(int layout, int iteration, const Records& records, LayoutMaker& maker) override;

  // What the workers make of a shown layout: its card, its outlines made from a copy of its
  // squares into it with its figures as it was shown; its steps in short, from its seed. Each part
  // is touched by the worker that makes it only, until the workers have settled.
  struct ShownWork {
    Table<LayoutCell> laid;  // the copy, given back to be used again once its outlines are made
    BookLayout figures;      // its iteration, number, threshold and rating
    double seed_s = 0;
    std::string card;
    std::string_view paths;  // in the card
    std::string steps;
    bool paths_made = false;
    bool steps_made = false;
  };
  // What the workers keep of the problem as the chart was confirmed, their own.
  struct WorkerProblem;

  struct Built {
    BookLayout layout;
    std::optional<double> seed_s;
    bool rated = false;  // its rating is known from the run
    std::shared_ptr<ShownWork> work;
  };

  void give_worker(Built& b, const Table<LayoutCell>& grid);
  // What the book holds, told as written at `date`, with `printed` printouts done.
  RunBookContents contents_at(std::string date, int printed) const;
  // The page made beside the program as generation ended, where it is the page of now.
  struct EarlyPage;
  const EarlyPage* early_page() const;
  // Makes the page beside the program, to be used when it is asked for.
  void make_page_beside();
  // Forgets the page made beside the program: the book changes.
  void drop_early_page();
  // Lets go of what worker `worker` made (on that worker, as the book ends).
  void let_go_of_made(int worker);

  std::string path_;
  RunBookSource source_;
  GenerationView* screens_ = nullptr;
  const Records* records_ = nullptr;  // the program's, as they change
  std::optional<Records> problem_;    // as the chart was confirmed
  std::vector<Built> built_;
  bool finished_ = false;
  std::unique_ptr<CountingPrinter> printer_;
  int printed_at_end_ = 0;  // printouts done when generation ended
  std::vector<std::vector<float>> flows_;
  mutable StudyBeside study_;  // begun as the chart is confirmed
  std::shared_ptr<WorkerProblem> worker_problem_;
  // Last: they end before what their pieces were given. The outlines are made by the first two
  // in turn, a layout each, the steps by the third: the three keep up with the run.
  mutable std::array<BookWorker, 3> workers_;
  int outlines_given_ = 0;
  // The page made beside the program and the date it tells; touched by the page's worker only,
  // until it has settled.
  struct EarlyPage {
    std::string date;
    std::shared_ptr<const RunBookContents> contents;  // what the page's parts share
    PageParts page;
    std::unique_ptr<UnnamedFile> file;  // the page written ahead, for a book with a file
    bool made = false;
  };
  mutable EarlyPage early_;
  bool early_given_ = false;
  // The page's study section is made by the first, side by side with the rest of the page made
  // by the second, which ends first.
  mutable BookWorker study_section_worker_;
  mutable BookWorker page_worker_;
};

}  // namespace kovir
