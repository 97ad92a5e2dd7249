#pragma once
// The method's reach: every layout the selection rule can build for a problem, with the chance
// of each. The rule branches only where it draws at random (the first department, and each
// position no level down to the minimum degree fills, where the draw is uniform over the
// unplaced departments, the placed ones being drawn again); everything else follows. The walk
// takes every branch, lays each order by the sweep and rates it.

#include <cstdint>
#include <map>
#include <vector>

#include "shell/records.h"
#include "study/layouts.h"

namespace kovir::study {

struct Reach {
  std::uint64_t layouts = 0;  // distinct layouts walked
  bool exact = true;          // false when the walk stopped at its budget
  double covered = 0;         // the chance of the layouts walked: 1 when exact
  float best_rating = 0;
  Order best_order;
  // Every rating a walked layout gets, with the chance that one layout gets it.
  std::map<float, double> distribution;
};

// Walks the tree of draws, at most `budget` layouts.
Reach reach_of(const Records& records, Layouts& layouts, std::uint64_t budget);

// The chance that one layout rates `threshold` or more (at least this, when the walk was cut).
double chance_at_least(const Reach& reach, float threshold);
// The chance that at least one of `layouts` layouts, each drawn afresh, rates `threshold` or more.
double chance_in(const Reach& reach, float threshold, int layouts);

}  // namespace kovir::study
