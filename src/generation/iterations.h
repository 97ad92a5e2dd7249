#pragma once
// Three iterations of the chosen number of layouts, with thresholds that rise to the best rating
// of the iterations before; the best layout and its rating are retained.

#include <functional>
#include <vector>

#include "generation/generation_view.h"
#include "generation/run_rating.h"
#include "generation/selection.h"
#include "generation/sweep.h"
#include "shell/random.h"
#include "shell/records.h"

namespace kovir {

inline constexpr int kIterations = 3;

// What one run prepares for its grid to make layout after layout: the placement order, the runs
// of the departments along the sweep path and their rating, with the grid left untouched until
// a layout is laid into it.
class LayoutMaker {
 public:
  // For the grid of the records as it is now: the squares no layout reaches keep what it holds.
  explicit LayoutMaker(const Records& records);

  // One whole layout: placement order (re-seeded from the clock) and rating. Leaves the order
  // in the records' placement order and the rating in their total closeness rating; the layout
  // grid is not touched.
  float build(Records& records, Random& random, double seconds_since_midnight);
  // Lays the last layout built into `grid`, as the sweep lays it square by square.
  void lay(const Records& records, Table<LayoutCell>& grid);
  // The pairs of departments that share a side in the last layout built, laid into the grid.
  const MetPairs& touching() const { return rating_.touching(); }

 private:
  SweepPath path_;
  RunRating rating_;
  std::vector<DepartmentRun> runs_;
  std::vector<float> counts_;  // the unit-square counts, and the run of squares each lays
  std::vector<std::int32_t> run_squares_;
  // The level partners of the selection, worked out again whenever what they depend on changes.
  LevelPartners partners_;
  Table<float> partners_chart_;
  float partners_department_count_ = -1;
  float partners_minimum_degree_rank_ = -1;
  std::array<float, 7> partners_values_{};
};

// Copies the whole `squares` of a layout.
void copy_layout(const Table<LayoutCell>& from, Table<LayoutCell>& to, GridSquares squares);

// Runs the three iterations. `clock_s` gives the time of day for each layout's re-seeding. The
// layout grid is laid only for a layout that is shown, and at the end holds the last layout.
void generate(Records& records, Random& random, const std::function<double()>& clock_s,
              GenerationView& view);

}  // namespace kovir
