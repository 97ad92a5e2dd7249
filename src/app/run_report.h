#pragma once
// The run report (`--report FILE`): JSON Lines, each line kept at once. A `problem` line when
// the chart is confirmed, a `layout` line for every layout built, an `end` line when generation
// is over. Grid rows are written one character per unit square, as the printout writes the
// squares: the department's letter, or ■ for an unused square.

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "generation/run_observer.h"
#include "shell/printer.h"

namespace kovir {

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RunReport final : public RunObserver, private GenerationView {
 public:
  // Creates the file (never over an existing one). Throws ReportError.
  explicit RunReport(const std::string& path);
  ~RunReport() override;
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // The printer the program is to use: `printer`, with the report told of every printout that
  // was printed to its end.
  Printer& watching_printer(Printer& printer);

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override;
  void layout_seeded(double seconds_since_midnight) override;
  void generation_done(const Records& records) override;

 private:
  class CountingPrinter;
  // A layout as the engine built it: the report's JSON of its order and grid, and its rating.
  struct Built {
    nlohmann::ordered_json placement_order;
    float rating = 0;
    nlohmann::ordered_json grid;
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

  // Writes the layout line of the layout built last, if any.
  void layout_line();
  Built built_again(double seed_s) const;
  void line(const std::string& json);

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::unique_ptr<CountingPrinter> printer_;
  GenerationView* screens_ = nullptr;
  const Records* records_ = nullptr;
  std::optional<Building> building_;
};

}  // namespace kovir
