#pragma once
// The sweep's best: the highest rating of any placement order laid by the sweep, over all N!
// orders. Branch and bound lays orders position by position and leaves a branch as soon as what
// it has plus the most its unlaid departments could add cannot pass the best order known; when
// it gets through every branch within its budget the best is proven. Otherwise the best order
// the search found is given, not proven.

#include <cstdint>

#include "study/layouts.h"

namespace kovir::study {

struct SweepBest {
  float best_rating = 0;
  Order order;
  bool proven = false;
  std::uint64_t branches = 0;  // positions laid by the branch and bound
};

// `start` is a good order to begin with (say, the method's best). `budget` bounds the work: the
// squares laid by the branch and bound, and the exchanges tried by the search.
SweepBest sweep_best(Layouts& layouts, const Order& start, std::uint64_t budget);

}  // namespace kovir::study
