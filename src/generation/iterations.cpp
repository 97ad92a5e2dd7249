#include "generation/iterations.h"

#include <string>

#include "generation/rating.h"
#include "generation/selection.h"
#include "generation/sweep.h"
#include "shell/numbers.h"

namespace kovir {

namespace {
// The per-layout records are released and allocated again, empty, after every layout.
void finish_layout(Records& r) {
  const auto size = r.placement_order.size();
  r.placement_order.assign(size, 0.0F);
  r.placed_marks.assign(size, std::string());
  r.total_closeness_rating = 0;
}

void copy_rows_and_columns(const Table<LayoutCell>& from, Table<LayoutCell>& to, float rows,
                           float columns) {
  const int last_row = loop_last(rows);
  const int last_column = loop_last(columns);
  for (int i = 1; i <= last_row; ++i) {
    for (int j = 1; j <= last_column; ++j) to(i, j) = from(i, j);
  }
}
}  // namespace

float build_layout(Records& r, Random& random, double seconds_since_midnight, SweepPath& path) {
  choose_placement_order(r, random, seconds_since_midnight);
  path.lay(r.placement_order, r.unit_square_counts, r.department_count, r.layout_grid);
  r.total_closeness_rating =
      rate_layout(r.layout_grid, r.grid_columns, r.grid_rows, r.closeness_value_chart).total;
  return r.total_closeness_rating;
}

void generate(Records& r, Random& random, const std::function<double()>& clock_s,
              GenerationView& view) {
  SweepPath path(sweep_path(r.grid_columns, r.grid_rows), r.layout_grid.columns());
  const int layouts = loop_last(r.layouts_per_iteration);
  view.prepare();
  for (int iteration = 1; iteration <= kIterations; ++iteration) {
    for (int layout = 1; layout <= layouts; ++layout) {
      view.header(layout, iteration);
      const float rating = build_layout(r, random, clock_s(), path);
      if (rating >= r.rating_thresholds[static_cast<std::size_t>(iteration - 1)]) {
        if (rating >= r.best_rating) {
          r.best_rating = rating;
          copy_rows_and_columns(r.layout_grid, r.best_layout, r.grid_rows, r.grid_columns);
        }
        r.printed_rating = rating;
        view.show(layout, iteration, rating);
      }
      finish_layout(r);
    }
    r.rating_thresholds[static_cast<std::size_t>(iteration)] = r.best_rating;
    view.iteration_done(iteration, r.best_rating);
  }
}

}  // namespace kovir
