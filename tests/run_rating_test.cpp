#include "generation/run_rating.h"

#include <gtest/gtest.h>

#include <random>

#include "generation/iterations.h"
#include "generation/rating.h"
#include "generation/sweep.h"
#include "shell/numbers.h"
#include "support/problems.h"

namespace kovir {
namespace {

using testing::Problem;

// A problem on a grid of `columns` by `rows` (either may have a fraction) with random codes and
// unit-square counts that leave some squares over; counts of 0 and 1 come up often.
Problem random_problem(std::mt19937& gen, float columns, float rows) {
  const int squares = static_cast<int>(sweep_path(columns, rows).size());
  const int n = 2 + static_cast<int>(gen() % 14);
  Problem p(n, columns, rows);
  const char codes[] = "AEIOUX";
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) p.code(a, b, codes[gen() % 6]);
  }
  int left = squares + static_cast<int>(gen() % 3);  // now and then more than the path holds
  for (int d = 1; d <= n; ++d) {
    const int kind = static_cast<int>(gen() % 4);
    int count = 0;
    if (kind == 0) {
      count = static_cast<int>(gen() % 2);  // 0 or 1
    } else if (left > 0) {
      count = 1 + static_cast<int>(gen() % static_cast<unsigned>(left / 2 + 1));
    }
    left -= count;
    p.records.unit_square_counts[static_cast<std::size_t>(d)] =
        static_cast<float>(count) + (gen() % 5 == 0 ? 0.5F : 0.0F);
  }
  return p;
}

std::vector<float> random_order(std::mt19937& gen, int n) {
  std::vector<int> departments(static_cast<std::size_t>(n));
  for (int d = 0; d < n; ++d) departments[static_cast<std::size_t>(d)] = d + 1;
  std::shuffle(departments.begin(), departments.end(), gen);
  std::vector<float> order(static_cast<std::size_t>(n) + 1, 0);
  for (int k = 1; k <= n; ++k) {
    order[static_cast<std::size_t>(k)] =
        static_cast<float>(departments[static_cast<std::size_t>(k - 1)]);
  }
  return order;
}

// The rating from the runs against the square-by-square sweep and rating of the laid grid, for
// `orders` placement orders; `kept` fills the grid first with what squares no layout reaches
// hold.
void expect_same_ratings(std::mt19937& gen, float columns, float rows, int orders, bool kept) {
  Problem p = random_problem(gen, columns, rows);
  Records& r = p.records;
  const int n = r.departments();
  if (kept) {
    for (int i = 0; i <= r.layout_grid.last_row(); ++i) {
      for (int j = 0; j <= r.layout_grid.last_column(); ++j) {
        r.layout_grid(i, j) = static_cast<LayoutCell>(gen() % 3 == 0 ? gen() % (n + 1) : 0);
      }
    }
  }
  const auto path = sweep_path(columns, rows);
  RunRating by_runs(columns, rows, r.layout_grid);
  std::vector<DepartmentRun> runs;
  for (int k = 0; k < orders; ++k) {
    const std::vector<float> order = random_order(gen, n);
    department_runs(order, r.unit_square_counts, r.departments(), path.size(), runs);
    const Rating fast = by_runs.rate(runs, r.closeness_value_chart);
    lay_out(order, r.unit_square_counts, r.departments(), path, r.layout_grid);
    const Rating laid = rate_layout(r.layout_grid, r.grid_squares(), r.closeness_value_chart);
    ASSERT_EQ(fast.horizontal_sum, laid.horizontal_sum) << columns << " x " << rows << " #" << k;
    ASSERT_EQ(fast.vertical_sum, laid.vertical_sum) << columns << " x " << rows << " #" << k;
    ASSERT_EQ(fast.total, laid.total) << columns << " x " << rows << " #" << k;
    // The pairs that meet, whatever their codes' values: those of the laid grid.
    MetPairs met;
    const GridSquares squares = r.grid_squares();
    for (int i = 1; i <= squares.rows; ++i) {
      for (int j = 1; j <= squares.columns; ++j) {
        const LayoutCell here = r.layout_grid(i, j);
        if (j > 1 && here != r.layout_grid(i, j - 1)) met.note(here, r.layout_grid(i, j - 1));
        if (i > 1 && here != r.layout_grid(i - 1, j)) met.note(here, r.layout_grid(i - 1, j));
      }
    }
    ASSERT_EQ(by_runs.touching().met, met.met) << columns << " x " << rows << " #" << k;
  }
}

// Every grid the entry allows, from 1 x 1 to the largest.
TEST(RunRating, EqualsTheSquareBySquareRatingOnEveryGridShape) {
  std::mt19937 gen(11);
  for (int columns = 1; columns <= kMaxGridColumns; ++columns) {
    for (int rows = 1; rows <= kMaxGridRows; ++rows) {
      expect_same_ratings(gen, static_cast<float>(columns), static_cast<float>(rows), 2, false);
    }
  }
}

// Fractional grids, whose last columns may lie on no strip, and squares that no layout reaches
// holding what the grid held before.
TEST(RunRating, EqualsTheSquareBySquareRatingOnFractionalGridsAndKeptSquares) {
  std::mt19937 gen(12);
  const float fractions[] = {0.0F, 0.04F, 0.4F, 0.5F, 0.6F, 0.96F};
  for (int trial = 0; trial < 3000; ++trial) {
    const float columns = static_cast<float>(1 + gen() % kMaxGridColumns) + fractions[gen() % 6];
    const float rows = static_cast<float>(1 + gen() % kMaxGridRows) + fractions[gen() % 6];
    const GridSquares whole = grid_squares_of(columns, rows);
    if (whole.columns > kMaxGridColumns || whole.rows > kMaxGridRows) continue;
    expect_same_ratings(gen, columns, rows, 3, trial % 2 == 0);
  }
}

// A whole layout as the run makes it (selection, runs, rating) rates as its laid grid does.
TEST(RunRating, TheLayoutMakerRatesAsTheLaidGrid) {
  std::mt19937 gen(13);
  ProgramRandom random;
  for (int trial = 0; trial < 300; ++trial) {
    const float columns = static_cast<float>(1 + gen() % kMaxGridColumns);
    const float rows = static_cast<float>(1 + gen() % kMaxGridRows);
    Problem p = random_problem(gen, columns, rows);
    p.records.minimum_degree_rank = static_cast<float>(1 + gen() % 6);
    LayoutMaker maker(p.records);
    for (int k = 0; k < 5; ++k) {
      const float rating = maker.build(p.records, random, trial * 10.0 + k);
      maker.lay(p.records, p.records.layout_grid);
      EXPECT_EQ(rating, rate_layout(p.records.layout_grid, p.records.grid_squares(),
                                    p.records.closeness_value_chart)
                            .total)
          << columns << " x " << rows;
    }
  }
}

}  // namespace
}  // namespace kovir
