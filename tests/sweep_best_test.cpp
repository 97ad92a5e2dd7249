#include "study/sweep_best.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>

#include "generation/rating.h"
#include "generation/sweep.h"
#include "study/bound.h"
#include "study/exchange.h"
#include "study/prefix.h"
#include "study/reach.h"
#include "support/study_problems.h"

namespace kovir {
namespace {

using study::Layouts;
using study::Order;
using testing::Problem;

// The rating of an order laid and rated square by square, as the first layouts of a run are.
float square_by_square(Problem& p, const Order& order) {
  Table<LayoutCell> grid(p.records.layout_grid.last_row(), p.records.layout_grid.last_column());
  const auto path = sweep_path(p.records.grid_columns, p.records.grid_rows);
  lay_out(study::placement_order_of(order), p.records.unit_square_counts, p.records.departments(),
          path, grid);
  return rate_layout(grid, p.records.grid_squares(), p.records.closeness_value_chart).total;
}

std::vector<int> squares_of(Layouts& layouts) {
  std::vector<int> squares(static_cast<std::size_t>(layouts.departments()) + 1, 1);
  for (int d = 1; d <= layouts.departments(); ++d) squares[d] = layouts.squares_of(d);
  return squares;
}

// Small problems of every kind, with every order tried: the sweep's best is the best of them, the
// bound is above every one, and the pairs the searches count as they lay an order give its rating.
TEST(SweepBest, IsTheBestOfEveryOrderAndUnderTheBound) {
  std::mt19937 gen(8);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = trial % 10 == 9 ? 8 : 2 + trial % 6;
    const float columns = static_cast<float>(2 + gen() % 7);
    const float rows = static_cast<float>(1 + gen() % 5);
    if (columns * rows < static_cast<float>(n)) continue;
    Problem p = testing::study_problem(gen, {n, columns, rows, "AIXEOU"[trial % 6], "AEIOUX"});
    SCOPED_TRACE("trial " + std::to_string(trial));
    Layouts layouts(p.records);
    const study::Bound bound =
        study::bound_of(p.records.closeness_value_chart, squares_of(layouts));
    float best = -1e9F;
    study::Prefix prefix(layouts);
    for (const Order& order : testing::every_order(n)) {
      const float rating = square_by_square(p, order);
      ASSERT_EQ(layouts.rating(order), rating);
      for (const int d : order) prefix.push(d);
      ASSERT_EQ(2 * prefix.touching_sum(), rating);
      for (int k = 0; k < n; ++k) prefix.pop();
      ASSERT_LE(rating, bound.rating);
      best = std::max(best, rating);
    }
    const study::Reach reach = study::reach_of(p.records, layouts, 100000);
    const study::SweepBest sweep = study::sweep_best(layouts, reach.best_order, 1000000000);
    EXPECT_TRUE(sweep.proven);
    EXPECT_EQ(sweep.best_rating, best);
    EXPECT_EQ(square_by_square(p, sweep.order), best);
  }
}

// What the branch and bound leaves for its bound must never hold a better order: at every prefix
// of every order, what is laid plus the most to come is at least the order's rating.
TEST(SweepBest, TheMostToComeIsNeverBelowWhatComes) {
  std::mt19937 gen(81);
  for (int trial = 0; trial < 30; ++trial) {
    Problem p = testing::study_problem(gen, {6, 6, 3, 'A', "AEIOUX"});
    Layouts layouts(p.records);
    for (const Order& order : testing::every_order(6)) {
      const float rating = layouts.rating(order);
      study::Prefix prefix(layouts);
      for (const int d : order) {
        ASSERT_GE(2 * (prefix.touching_sum() + prefix.most_to_come()), rating);
        prefix.push(d);
      }
    }
  }
}

// The prefix as it was first laid: square by square along the path, each square's neighbours
// before it looked at in turn.
class SquareBySquare {
 public:
  explicit SquareBySquare(Layouts& layouts) : layouts_(layouts), owner_(layouts.path_squares(), 0) {
    const std::vector<GridSpot>& path = layouts.path();
    int rows = 0;
    int columns = 0;
    for (const GridSpot& s : path) {
      rows = std::max(rows, s.row);
      columns = std::max(columns, s.column);
    }
    Table<int> place(rows + 1, columns + 1);
    for (int r = 0; r <= rows + 1; ++r) {
      for (int c = 0; c <= columns + 1; ++c) place(r, c) = -1;
    }
    for (std::size_t k = 0; k < path.size(); ++k) place(path[k].row, path[k].column) = int(k);
    for (std::size_t k = 0; k < path.size(); ++k) {
      const GridSpot s = path[k];
      std::vector<int> before;
      int furthest = -1;
      for (const int q : {place(s.row - 1, s.column), place(s.row + 1, s.column),
                          place(s.row, s.column - 1), place(s.row, s.column + 1)}) {
        if (q >= 0 && q < int(k)) before.push_back(q);
        furthest = std::max(furthest, q);
      }
      earlier_.push_back(before);
      furthest_.push_back(furthest);
    }
  }
  void push(int d) {
    Step step = steps_.empty() ? Step{} : steps_.back();
    step.department = d;
    step.first = laid_;
    laid_ = std::min(laid_ + std::size_t(layouts_.squares_of(d)), layouts_.path_squares());
    step.reach = -1;
    for (std::size_t q = step.first; q < laid_; ++q) {
      owner_[q] = d;
      step.reach = std::max(step.reach, furthest_[q]);
      for (const int p : earlier_[q]) {
        if (p >= int(step.first)) continue;
        const int other = owner_[std::size_t(p)];
        if ((step.touch[d] >> other & 1U) != 0) continue;
        step.touch[d] |= 1U << other;
        step.touch[other] |= 1U << d;
        step.sum += layouts_.value(d, other);
      }
    }
    steps_.push_back(step);
  }
  void pop() {
    laid_ = steps_.back().first;
    steps_.pop_back();
  }
  float touching_sum() const { return steps_.empty() ? 0.0F : steps_.back().sum; }
  std::size_t laid() const { return laid_; }
  // The laid departments next to a square not laid yet.
  unsigned open() const {
    unsigned open = 0;
    for (const Step& s : steps_) {
      if (s.reach >= int(laid_)) open |= 1U << s.department;
    }
    return open;
  }

 private:
  struct Step {
    int department = 0;
    std::size_t first = 0;
    int reach = -1;
    float sum = 0;
    std::array<unsigned, 16> touch{};
  };
  Layouts& layouts_;
  std::vector<std::vector<int>> earlier_;
  std::vector<int> furthest_;
  std::vector<int> owner_;
  std::vector<Step> steps_;
  std::size_t laid_ = 0;
};

// The prefix meets only where a run borders the squares before it, and takes its reach at two
// looks: for random problems (fractional grids, one-column strips, values with fractions, counts
// past the path) and random pushes and pops, it tells what the square-by-square walk tells, the
// sums added in the same order.
TEST(SweepBest, ThePrefixIsTheSquareBySquareWalk) {
  std::mt19937 gen(17);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 2 + trial % 14;
    const float columns = static_cast<float>(1 + gen() % 13) + (trial % 3 == 0 ? 0.5F : 0.0F);
    const float rows = static_cast<float>(1 + gen() % 11) + (trial % 4 == 0 ? 0.25F : 0.0F);
    if (sweep_path(columns, rows).size() < static_cast<std::size_t>(n)) continue;
    Problem p = testing::study_problem(gen, {n, columns, rows, "AEIO"[trial % 4], "AEIOUX"});
    if (trial % 5 == 0) {  // values no closeness code has, whose sums round
      for (int a = 1; a <= n; ++a) {
        for (int b = a + 1; b <= n; ++b) {
          const float v = static_cast<float>(gen() % 2000) / 7.0F - 100.0F;
          p.records.closeness_value_chart(a, b) = v;
          p.records.closeness_value_chart(b, a) = v;
        }
      }
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    Layouts layouts(p.records);
    study::Prefix prefix(layouts);
    SquareBySquare walk(layouts);
    std::vector<int> order;
    for (int move = 0; move < 400; ++move) {
      unsigned placed = 0;
      for (const int d : order) placed |= 1U << d;
      const bool full = static_cast<int>(order.size()) == n;
      if (!order.empty() && (full || gen() % 3 == 0)) {
        prefix.pop();
        walk.pop();
        order.pop_back();
      } else {
        int d = 1 + static_cast<int>(gen() % static_cast<unsigned>(n));
        while ((placed >> d & 1U) != 0) d = d % n + 1;
        prefix.push(d);
        walk.push(d);
        order.push_back(d);
      }
      ASSERT_EQ(prefix.laid(), walk.laid()) << move;
      ASSERT_EQ(prefix.path_full(), walk.laid() >= layouts.path_squares());
      ASSERT_EQ(prefix.touching_sum(), walk.touching_sum()) << move;
      // What is to come counts the open departments' partners: the same reach gives the same.
      float most = 0;
      if (walk.laid() < layouts.path_squares()) {
        unsigned unplaced = 0;
        for (int d = 1; d <= n; ++d) unplaced |= 1U << d;
        for (const int d : order) unplaced &= ~(1U << d);
        for (int u = 1; u <= n; ++u) {
          if ((unplaced >> u & 1U) == 0) continue;
          for (int q = 1; q <= n; ++q) {
            const bool partner = ((unplaced >> q & 1U) != 0 && q > u) || (walk.open() >> q & 1U);
            if (q != u && partner && layouts.value(u, q) > 0) most += layouts.value(u, q);
          }
        }
      }
      ASSERT_EQ(prefix.most_to_come(), most) << move;
    }
  }
}

TEST(SweepBest, ABudgetTooSmallIsNotProvenButKeepsWhatItFound) {
  std::mt19937 gen(3);
  Problem p = testing::study_problem(gen, {12, 12, 8, 'A', "AEIOU"});
  Layouts layouts(p.records);
  Order start;
  for (int d = 1; d <= 12; ++d) start.push_back(d);
  const study::SweepBest sweep = study::sweep_best(layouts, start, 5000);
  EXPECT_FALSE(sweep.proven);
  EXPECT_EQ(layouts.rating(sweep.order), sweep.best_rating);
  EXPECT_GE(sweep.best_rating, layouts.rating(start));
}

// Exchange from random orders: no step lowers the rating, each step is the order it says, and no
// exchange of the last order raises it.
TEST(Exchange, NeverWorsensAndStopsAtALocalBest) {
  std::mt19937 gen(4);
  for (int trial = 0; trial < 30; ++trial) {
    const int n = 3 + trial % 10;
    Problem p = testing::study_problem(gen, {n, 10, 6, 'A', "AEIOUX"});
    Layouts layouts(p.records);
    Order order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), gen);
    const study::Exchange exchange = study::exchange_from(layouts, order);
    float rating = exchange.start_rating;
    Order now = order;
    for (const study::ExchangeStep& step : exchange.steps) {
      EXPECT_GT(step.rating, rating);
      auto a = std::find(now.begin(), now.end(), step.first);
      auto b = std::find(now.begin(), now.end(), step.second);
      std::iter_swap(a, b);
      EXPECT_EQ(now, step.order);
      EXPECT_EQ(layouts.rating(step.order), step.rating);
      rating = step.rating;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      for (std::size_t j = i + 1; j < now.size(); ++j) {
        std::swap(now[i], now[j]);
        EXPECT_LE(layouts.rating(now), rating);
        std::swap(now[i], now[j]);
      }
    }
  }
}

TEST(Bound, CountsThePlanarPairsAndTheSidesOfSmallBlocks) {
  // Four departments, every pair A: planarity allows all 6 pairs (3 * 4 - 6).
  Problem all_a(4, 4, 4);
  for (int a = 1; a <= 4; ++a) {
    for (int b = a + 1; b <= 4; ++b) all_a.code(a, b, 'A');
  }
  EXPECT_EQ(study::bound_of(all_a.records.closeness_value_chart, {1, 5, 5, 5, 5}).planar_rating,
            2 * 6 * 64);
  // Six departments of one square each, every pair E: planarity allows 12 pairs, the sides 4 a
  // department, so 12 again (6 * 4 / 2); two departments touch once.
  Problem all_e(6, 6, 6);
  for (int a = 1; a <= 6; ++a) {
    for (int b = a + 1; b <= 6; ++b) all_e.code(a, b, 'E');
  }
  const study::Bound unit =
      study::bound_of(all_e.records.closeness_value_chart, {1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(unit.planar_rating, 2 * 12 * 16);
  EXPECT_EQ(unit.sides_rating, 6 * 4 * 16);
  EXPECT_EQ(unit.rating, 2 * 12 * 16);
  Problem two(2, 2, 1);
  two.code(1, 2, 'I');
  EXPECT_EQ(study::bound_of(two.records.closeness_value_chart, {1, 1, 1}).rating, 8);
  // X and U add nothing.
  Problem bad(3, 3, 3);
  bad.code(1, 2, 'X').code(2, 3, 'U').code(1, 3, 'O');
  EXPECT_EQ(study::bound_of(bad.records.closeness_value_chart, {1, 2, 2, 2}).rating, 2);
}

}  // namespace
}  // namespace kovir
