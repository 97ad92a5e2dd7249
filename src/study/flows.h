#pragma once
// The flow score of a layout, from a from-to chart of flows between departments (trips, loads,
// cost per metre): the sum over ordered pairs (i, j), i != j, of flow(i, j) times the rectilinear
// distance between the centroids of the two departments' squares, in unit squares. A symmetric
// chart so counts each pair both ways. A department the path has no room for has no squares and
// adds nothing. Lower is better.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/records.h"
#include "study/layouts.h"

namespace kovir::study {

class FlowScore {
 public:
  // `flows` holds flow(i, j) at (i, j), for departments 1 to N.
  FlowScore(Layouts& layouts, const Table<float>& flows);

  double score(const Order& order);
  // The same, for the runs of an order (from Layouts::runs).
  double score_of_runs(const std::vector<DepartmentRun>& runs);

  int departments() const { return layouts_.departments(); }
  std::size_t path_squares() const { return layouts_.path_squares(); }
  // The squares a department lays from `laid` squares on: its run, cut short where the path ends.
  std::size_t run_from(int department, std::size_t laid) const {
    return std::min(static_cast<std::size_t>(layouts_.squares_of(department)),
                    layouts_.path_squares() - laid);
  }
  double flow(int from, int to) const { return flows_(from, to); }
  // The sum of the rows and of the columns of the first `places` squares of the path.
  double row_sum(std::size_t places) const { return row_sum_[places]; }
  double column_sum(std::size_t places) const { return column_sum_[places]; }
  // The fewest and the most rows and columns of the squares of the path from `place` on.
  struct Box {
    int first_row, last_row, first_column, last_column;
  };
  const Box& rest_from(std::size_t place) const { return rest_[place]; }

 private:
  Layouts& layouts_;
  Table<float> flows_;
  std::vector<double> row_sum_;
  std::vector<double> column_sum_;
  std::vector<Box> rest_;
  std::vector<double> rows_;  // the centroid of each department in the order scored
  std::vector<double> columns_;
};

struct FlowBest {
  double best_score = 0;
  Order order;
  bool proven = false;
};

// The order of the lowest flow score along the sweep: branch and bound, proven when it gets
// through every branch within `budget` (the branches it lays), else the best order the search
// found.
FlowBest flow_best(FlowScore& flows, const Order& start, std::uint64_t budget);

}  // namespace kovir::study
