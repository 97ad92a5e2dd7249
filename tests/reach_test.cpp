/*
 * Checks study::reach_of against an exhaustive count of what random placement orders can lead to.
 * For a small problem, brute_reach feeds each order of the departments through Steering to
 * choose_placement_order, drops those that come out different, and sums the chances of the rest by
 * grid and then by rating. expect_reach_as_brute_force compares these sums with reach_of on the
 * same records. Further tests cover a minimum that leaves little to chance, a budget that runs
 * out, and threshold arithmetic on a distribution written by hand.
 */
#include "study/reach.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "generation/rating.h"
#include "generation/selection.h"
#include "generation/sweep.h"
#include "support/problems.h"
#include "support/study_problems.h"

namespace kovir {
namespace {

using study::Layouts;
using study::Order;
using testing::Problem;

// A random source that gives, draw after draw, the number that draws the department it is told.
class Steering final : public Random {
 public:
  Steering(const Order& departments, int n) : departments_(departments), n_(n) {}
  float next() override {
    // The index advances with each draw, not each position, and stays at the last department once
    // the order is used up, so surplus draws do not read past its end.
    const int d = departments_[std::min(next_++, departments_.size() - 1)];
    ++draws;
    // Departments count from 1, and the half aims at the middle of a department's share, away from
    // rounding at its edges: department 3 of 5 gives 2.5 / 5 = 0.5.
    return (static_cast<float>(d) - 0.5F) / static_cast<float>(n_);
  }
  void seed_from_clock(double /*seconds*/) override {}
  int draws = 0;

 private:
  // A reference, so the order must outlive this object.
  const Order& departments_;
  int n_;
  std::size_t next_ = 0;
};

// The brute force: every order of the departments, each given to the selection as the draws it
// would take; an order the selection then builds is reachable, with the chance of its draws.
// Layouts are told apart by their grids, laid and rated square by square.
struct BruteReach {
  std::map<std::vector<LayoutCell>, std::pair<float, double>> layouts;  // rating, chance
  std::map<float, double> distribution;
};

// Each pass leaves its placement order in p.records, hence the mutable reference. The work grows
// with n!, so n must stay small.
BruteReach brute_reach(Problem& p) {
  const int n = p.records.departments();
  const auto path = sweep_path(p.records.grid_columns, p.records.grid_rows);
  BruteReach brute;
  for (const Order& order : testing::every_order(n)) {
    Steering steering(order, n);
    choose_placement_order(p.records, steering, 0);
    if (study::order_of(p.records.placement_order, n) != order) continue;
    // Draws happen only at the first position and where the levels find nothing; each of them
    // is of an unplaced department here.
    double chance = 1;
    unsigned placed = 0;
    for (int k = 0; k < n; ++k) {
      const auto mask = static_cast<std::uint16_t>(placed);
      // With three departments all drawn the chance is 1/3 * 1/2 * 1 = 1/6; if levels settle all
      // but the first, it stays 1/3.
      if (k == 0 || choose_by_level(level_partners(p.records), mask).department == 0) {
        chance /= n - k;
      }
      // Bit d stands for department d: the order 2, 1, 3 gives the masks 0, 4 and 6. The 16-bit
      // mask holds departments up to 15.
      placed |= 1U << order[static_cast<std::size_t>(k)];
    }
    Table<LayoutCell> grid(p.records.layout_grid.last_row(), p.records.layout_grid.last_column());
    lay_out(p.records.placement_order, p.records.unit_square_counts, n, path, grid);
    const float rating =
        rate_layout(grid, p.records.grid_squares(), p.records.closeness_value_chart).total;
    std::vector<LayoutCell> cells(grid.data(),
                                  grid.data() + (grid.last_row() + 1) * grid.columns());
    // A new entry starts at zero; orders that end in the same grid share it and add their chances.
    auto& [r, c] = brute.layouts[cells];
    r = rating;
    c += chance;
  }
  for (const auto& [cells, rating_chance] : brute.layouts) {
    brute.distribution[rating_chance.first] += rating_chance.second;
  }
  return brute;
}

void expect_reach_as_brute_force(Problem& p, const std::string& what) {
  Layouts layouts(p.records);
  const study::Reach reach = study::reach_of(p.records, layouts, 1000000);
  const BruteReach brute = brute_reach(p);
  SCOPED_TRACE(what);
  EXPECT_TRUE(reach.exact);
  EXPECT_NEAR(reach.covered, 1.0, 1e-12);
  EXPECT_EQ(reach.layouts, brute.layouts.size());
  // Equal sizes, with each brute-force rating found below, prove that both hold the same ratings.
  ASSERT_EQ(reach.distribution.size(), brute.distribution.size());
  double sum = 0;
  for (const auto& [rating, chance] : brute.distribution) {
    ASSERT_EQ(reach.distribution.count(rating), 1U) << rating;
    EXPECT_NEAR(reach.distribution.at(rating), chance, 1e-12) << rating;
    sum += reach.distribution.at(rating);
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_EQ(reach.best_rating, brute.distribution.rbegin()->first);
  EXPECT_EQ(layouts.rating(reach.best_order), reach.best_rating);
}

TEST(Reach, MatchesEveryRandomSequenceOnSmallProblems) {
  std::mt19937 gen(27);
  struct Case {
    const char* what;
    char minimum;
    const char* codes;
  };
  const Case cases[] = {
      {"any codes, minimum I", 'I', "AEIOUX"},
      {"any codes, minimum A", 'A', "AEIOUX"},
      {"a chart without A, minimum A: every position drawn", 'A', "EIOUX"},
      {"minimum X: only the first department drawn", 'X', "AEIOUX"},
      {"minimum O", 'O', "AEIOUX"},
  };
  for (const Case& c : cases) {
    for (int trial = 0; trial < 12; ++trial) {
      const int n = 2 + trial % 5;
      const float columns = static_cast<float>(2 + gen() % 5);
      const float rows = static_cast<float>(1 + gen() % 4);
      // Each department needs a square: six departments on 2 by 2 are skipped.
      if (columns * rows < static_cast<float>(n)) continue;
      Problem p = testing::study_problem(gen, {n, columns, rows, c.minimum, c.codes});
      expect_reach_as_brute_force(p, std::string(c.what) + ", trial " + std::to_string(trial));
    }
  }
}

TEST(Reach, MinimumXHasAtMostOneLayoutADepartment) {
  std::mt19937 gen(5);
  Problem p = testing::study_problem(gen, {6, 6, 4, 'X', "AEIOUX"});
  Layouts layouts(p.records);
  const study::Reach reach = study::reach_of(p.records, layouts, 1000);
  EXPECT_TRUE(reach.exact);
  EXPECT_LE(reach.layouts, 6U);
}

TEST(Reach, ABudgetTooSmallSaysSoAndHowFarItGot) {
  std::mt19937 gen(9);
  Problem p = testing::study_problem(gen, {7, 8, 4, 'A', "EIOU"});  // 7! orders, all drawn
  Layouts layouts(p.records);
  const study::Reach reach = study::reach_of(p.records, layouts, 100);
  EXPECT_FALSE(reach.exact);
  EXPECT_EQ(reach.layouts, 100U);
  // Each order has the chance 1/5040, so 100 of them cover about 0.0198.
  EXPECT_NEAR(reach.covered, 100.0 / 5040, 1e-12);
  double sum = 0;
  for (const auto& [rating, chance] : reach.distribution) sum += chance;
  EXPECT_NEAR(sum, reach.covered, 1e-12);
  // What was walked is a floor for the chance of any threshold.
  EXPECT_LE(study::chance_at_least(reach, reach.best_rating), reach.covered);
}

TEST(Reach, ChancesOfAThresholdAndOfAnIteration) {
  study::Reach reach;
  reach.distribution = {{-2048, 0.25}, {0, 0.25}, {128, 0.5}};
  EXPECT_DOUBLE_EQ(study::chance_at_least(reach, 0), 0.75);
  EXPECT_DOUBLE_EQ(study::chance_at_least(reach, 1), 0.5);
  EXPECT_DOUBLE_EQ(study::chance_at_least(reach, 129), 0);
  // Three tries at 0.5 each all miss with 0.5 cubed = 0.125.
  EXPECT_DOUBLE_EQ(study::chance_in(reach, 1, 3), 1 - 0.125);
  EXPECT_DOUBLE_EQ(study::chance_in(reach, -5000, 2), 1);
  EXPECT_DOUBLE_EQ(study::chance_in(reach, 0, 0), 0);
}

}  // namespace
}  // namespace kovir
