/*
 * Turns placement orders into runs of squares along the sweep path, into ratings and into grids,
 * and reads an order back from a laid grid. The constructor takes path, chart and counts from the
 * records once; laying runs then refills working buffers that each call reuses. Orders count
 * positions from 0, while the placement arrays passed on count from 1, so their entry 0 is filler.
 */
#include "study/layouts.h"

#include "shell/numbers.h"

namespace kovir::study {

Layouts::Layouts(const Records& r)
    : departments_(r.departments()),
      path_(sweep_path(r.grid_columns, r.grid_rows)),
      chart_(r.closeness_value_chart),
      empty_(r.layout_grid.last_row(), r.layout_grid.last_column()),
      rating_(r.grid_columns, r.grid_rows, empty_),
      order_(static_cast<std::size_t>(departments_) + 1, 0.0F),
      counts_(r.unit_square_counts) {
  counts_.resize(static_cast<std::size_t>(departments_) + 1, 0.0F);
  run_squares_.resize(counts_.size());
  for (std::size_t d = 0; d < counts_.size(); ++d) run_squares_[d] = run_squares(counts_[d]);
}

// `order` must hold all N departments: a longer one writes past order_, a shorter one leaves the
// previous call's tail in place. The reference returned is to runs_, which the next call lays
// again.
const std::vector<DepartmentRun>& Layouts::runs(const Order& order) {
  for (std::size_t k = 0; k < order.size(); ++k) order_[k + 1] = static_cast<float>(order[k]);
  department_runs(order_, counts_, departments_, path_.size(), runs_);
  return runs_;
}

float Layouts::rating(const Order& order) {
  return rating_of_runs(runs(order));
}

float Layouts::rating_of_runs(const std::vector<DepartmentRun>& runs) {
  return rating_.rate(runs, chart_).total;
}

Table<LayoutCell> Layouts::grid(const Order& order) const {
  Table<LayoutCell> grid = empty_;
  lay_out(placement_order_of(order), counts_, departments_, path_, grid);
  return grid;
}

// The first sighting along the path fixes a department's position. With N = 4, a path reading 3 3
// 1 0 gives 3, 1, then the unseen 2, 4.
Order Layouts::order_of_grid(const Table<LayoutCell>& grid) const {
  Order order;
  std::vector<bool> seen(static_cast<std::size_t>(departments_) + 1, false);
  for (const GridSpot& s : path_) {
    const int d = grid(s.row, s.column);
    if (d < 1 || d > departments_ || seen[static_cast<std::size_t>(d)]) continue;
    seen[static_cast<std::size_t>(d)] = true;
    order.push_back(d);
  }
  if (order.empty()) return order;
  for (int d = 1; d <= departments_; ++d) {
    if (!seen[static_cast<std::size_t>(d)]) order.push_back(d);
  }
  return order;
}

std::vector<float> placement_order_of(const Order& order) {
  std::vector<float> placement(order.size() + 1, 0.0F);
  for (std::size_t k = 0; k < order.size(); ++k) placement[k + 1] = static_cast<float>(order[k]);
  return placement;
}

Order order_of(const std::vector<float>& placement_order, int departments) {
  Order order;
  for (int k = 1; k <= departments && k < static_cast<int>(placement_order.size()); ++k) {
    order.push_back(nearest_index(placement_order[static_cast<std::size_t>(k)]));
  }
  return order;
}

}  // namespace kovir::study
