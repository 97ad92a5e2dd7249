/*
 * Finds a high-rated placement order in two stages: an annealing search improves the given order,
 * then a depth-first search over orders tries to beat it. The rating from the first stage is the
 * bound of the second, and each better leaf tightens it further. One prefix is extended and undone
 * in place as the recursion goes down and up.
 */
#include "study/sweep_best.h"

#include <bit>

#include "study/prefix.h"
#include "study/search.h"

namespace kovir::study {

namespace {

class BranchAndBound {
 public:
  BranchAndBound(Layouts& layouts, float best, std::uint64_t budget)
      : layouts_(layouts), prefix_(layouts), best_(best), budget_(budget) {}

  // True when every branch was taken or left for its bound.
  bool run() {
    branch();
    return !stopped_;
  }
  bool improved() const { return !best_order_.empty(); }
  const Order& best_order() const { return best_order_; }
  std::uint64_t branches() const { return branches_; }

 private:
  void branch() {
    const int n = layouts_.departments();
    if (prefix_.placed() == n || prefix_.path_full()) {
      leaf();
      return;
    }
    // The factor 2 puts the bound on the scale of the leaf's rating. A branch that could only tie
    // is dropped too, so improved() means strictly better.
    if (2 * (prefix_.touching_sum() + prefix_.most_to_come()) <= best_) return;
    for (int d = 1; d <= n && !stopped_; ++d) {
      if ((prefix_.placed_set() >> d & 1U) != 0) continue;
      if (work_ > budget_) {
        stopped_ = true;
        return;
      }
      const std::size_t before = prefix_.laid();
      order_.push_back(d);
      prefix_.push(d);
      ++branches_;
      // The 1 charges for a department that lays no square, so such branches use up the budget
      // too.
      work_ += 1 + prefix_.laid() - before;
      branch();
      prefix_.pop();
      order_.pop_back();
    }
  }

  void leaf() {
    const float rating = 2 * prefix_.touching_sum();
    if (rating <= best_) return;
    best_ = rating;
    best_order_ = order_;
    // Departments past a full path lay nothing: their places in the order do not matter.
    for (int d = 1; d <= layouts_.departments(); ++d) {
      if ((prefix_.placed_set() >> d & 1U) == 0) best_order_.push_back(d);
    }
  }

  Layouts& layouts_;
  Prefix prefix_;
  float best_;
  std::uint64_t budget_;
  std::uint64_t work_ = 0;
  std::uint64_t branches_ = 0;
  bool stopped_ = false;
  Order order_;
  Order best_order_;
};

}  // namespace

SweepBest sweep_best(Layouts& layouts, const Order& start, std::uint64_t budget) {
  SweepBest result;
  if (start.empty()) return result;
  // A search first: a good order known makes the bound leave most branches at once.
  const auto n = static_cast<std::uint64_t>(start.size());
  // With 15 departments the cap is 500 * 15 * 15 = 112,500, reached once budget is 112,500,000 or
  // more.
  const Found found = anneal([&](const Order& o) { return layouts.rating(o); }, start,
                             std::min<std::uint64_t>(budget / 1000, 500 * n * n), 1);
  result.order = found.order;
  result.best_rating = layouts.rating(found.order);
  BranchAndBound search(layouts, result.best_rating, budget);
  result.proven = search.run();
  result.branches = search.branches();
  // An order found before the budget ran out still counts, though proven is then false.
  if (search.improved()) {
    result.order = search.best_order();
    result.best_rating = layouts.rating(result.order);
  }
  return result;
}

}  // namespace kovir::study
