/*
 * Scores an order by flow times the distance between department centroids, and looks for the order
 * with the lowest score. Running sums along the layout path give the centroid of any run of
 * squares without visiting them. The search first anneals from a given order, then runs a branch
 * and bound that starts from the annealed score, so that it can cut branches early and, if its
 * budget lasts, prove the result.
 */
#include "study/flows.h"

#include <algorithm>
#include <cmath>

#include "study/search.h"

namespace kovir::study {

FlowScore::FlowScore(Layouts& layouts, const Table<float>& flows)
    : layouts_(layouts),
      flows_(flows),
      rows_(static_cast<std::size_t>(layouts.departments()) + 1),
      columns_(static_cast<std::size_t>(layouts.departments()) + 1) {
  const std::vector<GridSpot>& path = layouts.path();
  row_sum_.assign(path.size() + 1, 0);
  column_sum_.assign(path.size() + 1, 0);
  for (std::size_t k = 0; k < path.size(); ++k) {
    // Entry k sums the first k squares, so a run is the difference of two entries: rows 1, 1, 2
    // give 0, 1, 2, 4, and the last two squares average (4 - 1) / 2 = 1.5.
    row_sum_[k + 1] = row_sum_[k] + path[k].row;
    column_sum_[k + 1] = column_sum_[k] + path[k].column;
  }
  // Filled from the back: entry k is the box around squares k to the end. The last entry has no
  // squares, marked by a last row below its first, and the next square replaces it.
  rest_.assign(path.size() + 1, Box{0, -1, 0, -1});
  for (std::size_t k = path.size(); k-- > 0;) {
    Box box = rest_[k + 1];
    const GridSpot s = path[k];
    if (box.last_row < box.first_row) box = {s.row, s.row, s.column, s.column};
    rest_[k] = {std::min(box.first_row, s.row), std::max(box.last_row, s.row),
                std::min(box.first_column, s.column), std::max(box.last_column, s.column)};
  }
}

double FlowScore::score(const Order& order) {
  return score_of_runs(layouts_.runs(order));
}

// The runs must come in path order from the first square, since each one starts where the last
// ended. The centroids are written into members that every call reuses.
double FlowScore::score_of_runs(const std::vector<DepartmentRun>& runs) {
  std::size_t laid = 0;
  for (const DepartmentRun& run : runs) {
    const auto end = laid + static_cast<std::size_t>(run.squares);
    rows_[run.department] = (row_sum_[end] - row_sum_[laid]) / run.squares;
    columns_[run.department] = (column_sum_[end] - column_sum_[laid]) / run.squares;
    laid = end;
  }
  double score = 0;
  for (const DepartmentRun& a : runs) {
    // Both orders of a pair are visited, so flows a to b and b to a both count. Centroids (1.5, 2)
    // and (4, 3) are 2.5 + 1 = 3.5 apart.
    for (const DepartmentRun& b : runs) {
      if (a.department == b.department) continue;
      const double distance = std::abs(rows_[a.department] - rows_[b.department]) +
                              std::abs(columns_[a.department] - columns_[b.department]);
      score += flows_(a.department, b.department) * distance;
    }
  }
  return score;
}

namespace {

// Lays orders position by position; a branch is left when what its laid departments cost among
// themselves, plus the least each flow between a laid and an unlaid department can cost (the
// distance from the laid centroid to the box around the squares still to be laid), is no lower
// than the best known.
class FlowBranchAndBound {
 public:
  FlowBranchAndBound(FlowScore& flows, double best, std::uint64_t budget)
      : flows_(flows), best_(best), budget_(budget) {
    const auto size = static_cast<std::size_t>(flows.departments()) + 1;
    rows_.resize(size);
    columns_.resize(size);
  }
  bool run() {
    branch(0, 0);
    return !stopped_;
  }
  const Order& best_order() const { return best_order_; }

 private:
  // An unlaid department's centroid will lie inside the box of remaining squares, so the way out
  // to that box is the least distance possible. A centroid at row 2 with the box at rows 4 to 9
  // gives 2. This is a lower bound only while no flow is negative.
  double least_to_come(std::size_t laid) const {
    const FlowScore::Box& box = flows_.rest_from(laid);
    double least = 0;
    for (const int p : order_) {
      const double out =
          std::max({box.first_row - rows_[p], rows_[p] - box.last_row, 0.0}) +
          std::max({box.first_column - columns_[p], columns_[p] - box.last_column, 0.0});
      if (out == 0) continue;
      for (int u = 1; u <= flows_.departments(); ++u) {
        if (!placed(u)) least += (flows_.flow(p, u) + flows_.flow(u, p)) * out;
      }
    }
    return least;
  }
  bool placed(int d) const { return std::find(order_.begin(), order_.end(), d) != order_.end(); }

  void branch(std::size_t laid, double cost) {
    const int n = flows_.departments();
    // A full path also ends a branch; departments left without squares add no cost and are
    // appended in number order to complete the order.
    if (static_cast<int>(order_.size()) == n || laid >= flows_.path_squares()) {
      if (cost < best_) {
        best_ = cost;
        best_order_ = order_;
        for (int d = 1; d <= n; ++d) {
          if (!placed(d)) best_order_.push_back(d);
        }
      }
      return;
    }
    if (cost + least_to_come(laid) >= best_) return;
    for (int d = 1; d <= n && !stopped_; ++d) {
      if (placed(d)) continue;
      // The budget counts placements over the whole search. Once it is passed, the flag ends the
      // loops at every level, and the best order so far is kept.
      if (++work_ > budget_) {
        stopped_ = true;
        return;
      }
      const std::size_t end = laid + flows_.run_from(d, laid);
      const auto count = static_cast<double>(end - laid);
      rows_[d] = (flows_.row_sum(end) - flows_.row_sum(laid)) / count;
      columns_[d] = (flows_.column_sum(end) - flows_.column_sum(laid)) / count;
      double added = 0;
      // Adding both flows with each department already laid counts every pair once, when its
      // second department is placed.
      for (const int p : order_) {
        const double distance = std::abs(rows_[p] - rows_[d]) + std::abs(columns_[p] - columns_[d]);
        added += (flows_.flow(p, d) + flows_.flow(d, p)) * distance;
      }
      order_.push_back(d);
      branch(end, cost + added);
      order_.pop_back();
    }
  }

  FlowScore& flows_;
  double best_;
  std::uint64_t budget_;
  std::uint64_t work_ = 0;
  bool stopped_ = false;
  Order order_;
  Order best_order_;
  std::vector<double> rows_;
  std::vector<double> columns_;
};

}  // namespace

FlowBest flow_best(FlowScore& flows, const Order& start, std::uint64_t budget) {
  FlowBest result;
  if (start.empty()) return result;
  // Each move costs about n * n: the search takes a time of about n^4, about a second for 15.
  const auto n = static_cast<std::uint64_t>(start.size());
  // The score is negated because the lowest cost is wanted. For 15 departments the count is 6000 *
  // 225 = 1,350,000.
  const Found found =
      anneal([&](const Order& o) { return -flows.score(o); }, start, 6000 * n * n, 1);
  result.order = found.order;
  result.best_score = flows.score(found.order);
  FlowBranchAndBound search(flows, result.best_score, budget);
  result.proven = search.run();
  // The search records an order only when it beats the annealed score, so an empty one means the
  // annealed order stands.
  if (!search.best_order().empty()) {
    result.order = search.best_order();
    result.best_score = flows.score(result.order);
  }
  return result;
}

}  // namespace kovir::study
