#include "study/reach.h"

#include <bit>
#include <cmath>

#include "generation/selection.h"

namespace kovir::study {

namespace {

// The walk, depth first: `order` holds the positions chosen so far, `chance` the chance of
// reaching them, `laid` the squares they lay.
class Walk {
 public:
  Walk(const Records& records, Layouts& layouts, std::uint64_t budget)
      : partners_(level_partners(records)), layouts_(layouts), budget_(budget) {}

  Reach run() {
    order_.reserve(static_cast<std::size_t>(layouts_.departments()));
    draw(0, 1.0);
    reach_.exact = !stopped_;
    return reach_;
  }

 private:
  bool finished(std::size_t laid) const {
    return static_cast<int>(order_.size()) == layouts_.departments() ||
           laid >= layouts_.path_squares();
  }

  // Every unplaced department, each with an equal share of the chance.
  void draw(std::size_t laid, double chance) {
    const int n = layouts_.departments();
    const int unplaced = n - std::popcount(placed_);
    for (int d = 1; d <= n && !stopped_; ++d) {
      if ((placed_ >> d & 1U) == 0) place(d, laid, chance / unplaced);
    }
  }

  void place(int department, std::size_t laid, double chance) {
    order_.push_back(department);
    placed_ = static_cast<std::uint16_t>(placed_ | 1U << department);
    laid += static_cast<std::size_t>(layouts_.squares_of(department));
    if (finished(laid)) {
      leaf(chance);
    } else if (const LevelChoice choice = choose_by_level(partners_, placed_);
               choice.department != 0) {
      place(choice.department, laid, chance);
    } else {
      draw(laid, chance);
    }
    placed_ = static_cast<std::uint16_t>(placed_ & ~(1U << department));
    order_.pop_back();
  }

  // A whole layout; the departments a full path leaves out lay nothing, so they are one layout.
  void leaf(double chance) {
    if (reach_.layouts == budget_) {
      stopped_ = true;
      return;
    }
    Order whole = order_;
    for (int d = 1; d <= layouts_.departments(); ++d) {
      if ((placed_ >> d & 1U) == 0) whole.push_back(d);
    }
    const float rating = layouts_.rating(whole);
    if (reach_.layouts == 0 || rating > reach_.best_rating) {
      reach_.best_rating = rating;
      reach_.best_order = whole;
    }
    ++reach_.layouts;
    reach_.covered += chance;
    reach_.distribution[rating] += chance;
  }

  LevelPartners partners_;
  Layouts& layouts_;
  std::uint64_t budget_;
  Order order_;
  std::uint16_t placed_ = 0;
  bool stopped_ = false;
  Reach reach_;
};

}  // namespace

Reach reach_of(const Records& records, Layouts& layouts, std::uint64_t budget) {
  if (layouts.departments() < 1) return {};
  return Walk(records, layouts, budget).run();
}

double chance_at_least(const Reach& reach, float threshold) {
  double chance = 0;
  for (auto it = reach.distribution.lower_bound(threshold); it != reach.distribution.end(); ++it) {
    chance += it->second;
  }
  return std::min(chance, 1.0);
}

double chance_in(const Reach& reach, float threshold, int layouts) {
  const double one = chance_at_least(reach, threshold);
  if (layouts < 1) return 0;
  if (one >= 1) return 1;
  // 1 - (1 - p)^n, written so that a small p keeps its digits.
  return -std::expm1(static_cast<double>(layouts) * std::log1p(-one));
}

}  // namespace kovir::study
