#pragma once
// The run report (`--report FILE`): JSON Lines, made and written beside the run (see
// LineWriter): the run hands on what it has of each layout, and every line given is in the file
// where the run may end or wait long within it (the problem line, a run ended on a layout,
// failure(), the report's end). A `run` line when the report is made, a `problem` line when the
// chart is confirmed, a `layout` line for every layout built, a `study` line and an `end` line
// when generation is over. As generation ends, the run goes on to its optimum layout screen at
// once: the last layout lines, and the study and end lines once the study worked out beside the
// run has ended, go into the file meanwhile, and are there at the next of those places. Grid rows
// are written one character per unit square, as the printout writes the squares: the
// department's letter, or ■ for an unused square. Every line goes into the file whole or not at
// all: once one cannot, the report ends at its last whole line and tells why (on_failure), where
// the run next gives a line or asks.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/outputs/line_writer.h"
#include "app/outputs/study_json.h"
#include "generation/rating.h"
#include "generation/run_observer.h"
#include "generation/selection.h"
#include "generation/sweep.h"
#include "shell/printer.h"
#include "shell/random.h"

namespace kovir {

class CountingPrinter;

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the `run` line tells of the program that made the report.
struct RunFacts {
  std::string program;
  std::string version;
  std::string printer;
  std::vector<std::pair<std::string, std::string>> options;  // each by name, with its value
  std::string title = {};  // the problem file's title, author and notes, if any
  std::string author = {};
  std::string notes = {};
};

class RunReport final : public RunObserver, private GenerationView {
 public:
  // Creates the file (never over an existing one) and writes its run line. Throws ReportError,
  // and then leaves no file.
  RunReport(const std::string& path, const RunFacts& facts);
  ~RunReport() override;
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Why the report stopped short of the run ("the report FILE could not be written: why; ..."),
  // or nullopt while every line went in; every line given so far is in the file first. The run
  // goes on without its report rather than stop.
  const std::optional<std::string>& failure() const;
  // `told` is called once, with failure(), when the report stops short.
  void on_failure(std::function<void(const std::string&)> told) { told_ = std::move(told); }

  // The printer the program is to use: `printer`, with the report told of every printout that
  // was printed to its end.
  Printer& watching_printer(Printer& printer);

  // The problem file's from-to chart of flows, for the study line: a row a department.
  void set_flows(std::vector<std::vector<float>> flows) { flows_ = std::move(flows); }

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override;
  void layout_seeded(double seconds_since_midnight) override;
  void generation_done(const Records& records) override;

 private:
  // A layout as the engine built it: the report's JSON text of its order, grid and touching
  // pairs, and its rating.
  struct Built {
    std::vector<float> placement_order;  // positions from 1
    float rating = 0;
    MetPairs touching;
    std::optional<std::string> grid;  // when it is not laid into the grid text
  };
  // The rows of a layout's grid as the report writes them, a square a character: the squares
  // that the layouts lay are letters at fixed places in it, laid along the sweep path straight
  // into the text; the others show what the grid held when generation began, which no layout
  // changes.
  struct GridText {
    std::string text;
    std::size_t path_squares = 0;
    std::size_t laid = 0;  // the squares of the path that every layout lays
    std::unique_ptr<SweepPath> path;
    std::array<LayoutCell, 256> letters{};
  };
  // The layout being built: what is known of it before it is written.
  struct Building {
    int iteration = 0;
    int layout = 0;
    float threshold = 0;
    std::optional<double> seed_s;
    bool shown = false;
    bool printed = false;
    bool best = false;
    std::optional<Built> built;  // known when it was shown
  };

  void prepare() override;
  void header(int layout, int iteration) override;
  void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) override;
  void iteration_done(int iteration, float best_rating) override;
  void built(int layout, int iteration, const Records& records, LayoutMaker& maker) override;

  // What the layout lines of one problem are made with, on the writer's making threads once
  // handed to them, several lines at once: the grid text (copied into each line and laid there),
  // the pairs' texts and the level partners, none of which a line changes, and the sweep paths
  // the lines are laid with, one for each line being made.
  struct LineMaking {
    Records problem;  // the department count and the unit-square counts
    std::optional<GridText> grid_text;
    std::vector<std::string> pair_texts;
    LevelPartners partners;
    // Appends the layout line of `b`.
    void line(const Building& b, std::string& text);

   private:
    std::unique_ptr<SweepPath> take_path();
    void give_back(std::unique_ptr<SweepPath> path);
    std::mutex paths_mutex_;
    std::vector<std::unique_ptr<SweepPath>> paths_;  // not in use
  };

  // Writes the layout line of the layout built last, if any.
  void layout_line();
  Built built_again(double seed_s) const;
  // Makes the grid text for the records as generation begins, when the layouts can be laid into
  // it; false when not (a square that the text cannot hold at a fixed place).
  bool make_grid_text(const Records& records);
  // Whether the layout of `order` lays into the grid text.
  bool lays_into_grid_text(const std::vector<float>& order);
  // Writes one line; the report stops once one could not go in whole. `text` ends with its line
  // end.
  void line(const nlohmann::ordered_json& json);
  void line(const std::string& text);
  // Takes in that the lines stopped going in, once they have, and tells why.
  void note_stopped() const;
  // Waits until every line given is in the file (or why not is told): done where the run may
  // end or wait long, so that what is in the file then is every line up to there.
  void settle() const;

  class File {
   public:
    explicit File(int fd) : fd_(fd) {}
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }

   private:
    int fd_ = -1;
  };
  std::string path_;
  std::unique_ptr<File> file_;
  std::unique_ptr<LineWriter> writer_;  // into file_, which outlives it
  mutable std::optional<std::string> failure_;
  std::function<void(const std::string&)> told_;
  std::unique_ptr<CountingPrinter> printer_;
  GenerationView* screens_ = nullptr;
  const Records* records_ = nullptr;
  std::vector<std::vector<float>> flows_;
  // The study of the problem begun with generation, until the study line's making takes it.
  std::shared_ptr<StudyBeside> study_;
  std::optional<Building> building_;
  // The grid text, until it goes with the lines' making; whether it was made, and what a layout
  // must lay to lay into it.
  std::optional<GridText> grid_text_;
  bool grid_text_tried_ = false;
  bool grid_text_made_ = false;
  std::size_t grid_path_squares_ = 0;
  std::size_t grid_laid_ = 0;
  bool every_department_lays_ = false;  // an order of every department once lays into it
  // The touching pair p < q as its JSON text, at p * 16 + q.
  std::vector<std::string> pair_texts_;
  std::vector<DepartmentRun> runs_;
  // The making of this problem's layout lines, shared with the lines handed on.
  std::shared_ptr<LineMaking> making_;
  // The layout that became the best last: its iteration (1 to 3) and number in it.
  std::optional<std::pair<int, int>> best_;
};

}  // namespace kovir
