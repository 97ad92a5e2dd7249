/*
 * Makes, rates and keeps layouts for three iterations. Each layout gets a placement order, which
 * becomes runs of squares along the sweep path and is rated from those runs alone, so grid cells
 * are written only for a rating that reaches the iteration's threshold. Order and rating pass
 * between the steps through the records, so a layout must be viewed and laid before its records
 * are cleared.
 */
#include "generation/iterations.h"

#include <algorithm>
#include <cstring>

#include "generation/rating.h"
#include "shell/numbers.h"

namespace kovir {

namespace {
// The per-layout records are released and allocated again, empty, after every layout.
void finish_layout(Records& r) {
  // The length is kept, so positions stay valid indexes for the next build.
  const auto size = r.placement_order.size();
  r.placement_order.assign(size, 0.0F);
  r.total_closeness_rating = 0;
}

// Compares bit patterns, so 0 and -0 count as different; that costs only a needless recomputation.
bool same_chart(const Table<float>& a, const Table<float>& b) {
  if (a.last_row() != b.last_row() || a.last_column() != b.last_column()) return false;
  const auto cells =
      static_cast<std::size_t>(a.last_row() + 1) * static_cast<std::size_t>(a.last_column() + 1);
  return cells == 0 || std::memcmp(a.data(), b.data(), cells * sizeof(float)) == 0;
}
}  // namespace

LayoutMaker::LayoutMaker(const Records& r)
    : path_(sweep_path(r.grid_columns, r.grid_rows), r.layout_grid.columns()),
      rating_(r.grid_columns, r.grid_rows, r.layout_grid) {}

float LayoutMaker::build(Records& r, Random& random, double seconds_since_midnight) {
  // The initial count of -1 matches no accepted department count, so the first build fills the
  // cache.
  if (r.department_count != partners_department_count_ ||
      r.minimum_degree_rank != partners_minimum_degree_rank_ ||
      r.closeness_value_table != partners_values_ ||
      !same_chart(r.closeness_value_chart, partners_chart_)) {
    partners_ = level_partners(r);
    partners_chart_ = r.closeness_value_chart;
    partners_department_count_ = r.department_count;
    partners_minimum_degree_rank_ = r.minimum_degree_rank;
    partners_values_ = r.closeness_value_table;
  }
  if (r.unit_square_counts != counts_) {
    counts_ = r.unit_square_counts;
    run_squares_.resize(counts_.size());
    for (std::size_t d = 0; d < counts_.size(); ++d) {
      run_squares_[d] = run_squares(counts_[d]);
    }
  }
  choose_placement_order(r, random, seconds_since_midnight, partners_);
  // As department_runs, from the squares of each department worked out once: the order holds
  // the whole department numbers the selection wrote.
  runs_.clear();
  const auto path_squares = static_cast<std::int32_t>(rating_.path_squares());
  std::int32_t laid = 0;
  for (int position = 1; position <= partners_.departments && laid < path_squares; ++position) {
    const auto department =
        static_cast<std::size_t>(r.placement_order[static_cast<std::size_t>(position)]);
    // The last run is cut at the path's end: runs of 40, 40 and 40 on 100 squares become 40, 40
    // and 20, and the loop stops.
    const std::int32_t run = std::min(run_squares_[department], path_squares - laid);
    runs_.push_back({static_cast<LayoutCell>(department), run});
    laid += run;
  }
  r.total_closeness_rating = rating_.rate(runs_, r.closeness_value_chart).total;
  return r.total_closeness_rating;
}

// Reads the order from the records, not from the stored runs, so it must still be there.
void LayoutMaker::lay(const Records& r, Table<LayoutCell>& grid) {
  path_.lay(r.placement_order, r.unit_square_counts, r.departments(), grid);
}

void copy_layout(const Table<LayoutCell>& from, Table<LayoutCell>& to, GridSquares squares) {
  if (squares.columns < 1) return;
  for (int i = 1; i <= squares.rows; ++i) {
    std::copy_n(&from(i, 1), squares.columns, &to(i, 1));
  }
}

void generate(Records& r, Random& random, const std::function<double()>& clock_s,
              GenerationView& view) {
  LayoutMaker maker(r);
  const int layouts = loop_last(r.layouts_per_iteration);
  std::vector<float> last_order;
  view.prepare();
  for (int iteration = 1; iteration <= kIterations; ++iteration) {
    for (int layout = 1; layout <= layouts; ++layout) {
      view.header(layout, iteration);
      const float rating = maker.build(r, random, clock_s());
      view.built(layout, iteration, r, maker);
      if (rating >= r.rating_thresholds[static_cast<std::size_t>(iteration - 1)]) {
        maker.lay(r, r.layout_grid);
        // A tie replaces the best: with 40 so far, ratings 50, 50, 45 keep the second 50, and 45
        // is shown if the threshold allows.
        if (rating >= r.best_rating) {
          r.best_rating = rating;
          copy_layout(r.layout_grid, r.best_layout, r.grid_squares());
        }
        r.printed_rating = rating;
        view.show(layout, iteration, rating, r.layout_grid);
      }
      // Saved before clearing, for the final laying.
      last_order = r.placement_order;
      finish_layout(r);
    }
    // Index 0 holds the first iteration's threshold, so the array needs kIterations + 1 elements.
    r.rating_thresholds[static_cast<std::size_t>(iteration)] = r.best_rating;
    view.iteration_done(iteration, r.best_rating);
  }
  // The grid holds the last layout laid, shown or not, as the square-by-square sweep leaves it.
  if (!last_order.empty()) {
    // The saved order is put in the records only while laying, then the cleared one returns.
    const std::vector<float> cleared = r.placement_order;
    r.placement_order = last_order;
    maker.lay(r, r.layout_grid);
    r.placement_order = cleared;
  }
}

}  // namespace kovir
