#pragma once
// The layouts of one problem by placement order, on the engine's own sweep and rating: an order
// is laid along the sweep path into runs of squares and rated as generation rates it. The study
// writes an order as department numbers, position 1 first.

#include <cstdint>
#include <vector>

#include "generation/run_rating.h"
#include "generation/sweep.h"
#include "shell/records.h"

namespace kovir::study {

using Order = std::vector<int>;

class Layouts {
 public:
  // For the problem in the records, on an empty grid: the squares no layout reaches hold 0.
  explicit Layouts(const Records& records);

  int departments() const { return departments_; }
  std::size_t path_squares() const { return path_.size(); }
  const std::vector<GridSpot>& path() const { return path_; }
  // The squares a department lays: its count and at least one.
  int squares_of(int department) const {
    return run_squares_[static_cast<std::size_t>(department)];
  }
  const Table<float>& chart() const { return chart_; }
  float value(int a, int b) const { return chart_(a, b); }

  // The runs of an order along the path, as the sweep lays them.
  const std::vector<DepartmentRun>& runs(const Order& order);
  // The total closeness rating of an order.
  float rating(const Order& order);
  // The rating of runs already laid (from `runs`).
  float rating_of_runs(const std::vector<DepartmentRun>& runs);
  // The layout of an order in a grid of the records' shape, as the sweep lays it.
  Table<LayoutCell> grid(const Order& order) const;
  // The order a grid laid by the sweep was laid from: its departments along the path, then those
  // it left out in increasing number; empty for a grid with nothing laid.
  Order order_of_grid(const Table<LayoutCell>& grid) const;

 private:
  int departments_ = 0;
  std::vector<GridSpot> path_;
  std::vector<std::int32_t> run_squares_;
  Table<float> chart_;
  Table<LayoutCell> empty_;
  RunRating rating_;
  std::vector<DepartmentRun> runs_;
  std::vector<float> order_;  // positions 1 to N, as the records hold a placement order
  std::vector<float> counts_;
};

// Orders as the records hold them, and back.
std::vector<float> placement_order_of(const Order& order);
Order order_of(const std::vector<float>& placement_order, int departments);

}  // namespace kovir::study
