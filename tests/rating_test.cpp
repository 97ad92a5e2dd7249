/*
 * Checks layout ratings against hand-worked totals and against an independent count. Each test
 * sets closeness codes in a Problem, writes department numbers into its grid, with 0 for an unused
 * square, and passes the grid, its size as columns then rows, and the value chart to rate_layout.
 * A pair of departments counts once however long its shared border, and the total is doubled.
 */
#include "generation/rating.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "generation/sweep.h"
#include "support/problems.h"

namespace kovir {
namespace {

using testing::Problem;

// Shifts 0-based rows to the grid's 1-based cells. Cells outside the given rows keep their old
// values.
void fill(Table<LayoutCell>& grid, const std::vector<std::vector<int>>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      grid(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = static_cast<LayoutCell>(rows[r][c]);
    }
  }
}

TEST(Rating, TheWorkedExampleIsNegative) {
  Problem p(3, 5, 3);
  p.code(1, 2, 'A').code(2, 3, 'E').code(1, 3, 'X');
  fill(p.records.layout_grid, {{2, 2, 3, 3, 3}, {2, 2, 1, 1, 0}, {1, 1, 1, 1, 0}});
  const Rating r = rate_layout(p.records.layout_grid, {5, 3}, p.records.closeness_value_chart);
  // Across, 2-3 gives E 16 and 2-1 gives A 64. Down, 3 over 1 gives X -1024, while 2 over 1 adds
  // nothing because the horizontal pass already counted that pair.
  EXPECT_EQ(r.horizontal_sum, 80);
  EXPECT_EQ(r.vertical_sum, -1024);
  EXPECT_EQ(r.total, (80 - 1024) * 2);
}

TEST(Rating, EdgeCases) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> rows;
    float total;
  } cases[] = {
      {"a long A border counts once", {{1, 1, 1, 1}, {2, 2, 2, 2}}, 128},
      {"an X pair costs 2048", {{1, 3}, {1, 3}}, -2048},
      {"corners do not touch", {{1, 0}, {0, 2}}, 0},
      {"unused squares add nothing", {{1, 0, 0}, {0, 0, 0}}, 0},
      {"one row: only the horizontal pass", {{1, 2, 3}}, 128 + 8},
      {"one column: only the vertical pass", {{1}, {2}, {3}}, 128 + 8},
      {"U everywhere rates 0", {{4, 5}, {5, 4}}, 0},
      {"met one above the other counts once", {{1, 2}, {2, 2}}, 128},
  };
  for (const auto& c : cases) {
    const int rows = static_cast<int>(c.rows.size());
    const int columns = static_cast<int>(c.rows[0].size());
    Problem p(5, static_cast<float>(columns), static_cast<float>(rows));
    // A is worth 64 and I 4, so the row 1, 2, 3 rates (64 + 4) * 2 = 136; 1 and 3 do not touch
    // there, so their X stays out.
    p.code(1, 2, 'A').code(1, 3, 'X').code(2, 3, 'I').code(4, 5, 'U');
    fill(p.records.layout_grid, c.rows);
    EXPECT_EQ(
        rate_layout(p.records.layout_grid, {columns, rows}, p.records.closeness_value_chart).total,
        c.total)
        << c.name;
  }
}

// The rating equals the sum over touching pairs of different departments of their value, doubled.
TEST(Rating, PropertyMatchesBruteForceOverRandomLayouts) {
  // The fixed seed repeats the same layouts on each run, so a failing trial number can be
  // reproduced.
  std::mt19937 gen(5);
  const char codes[] = "AEIOUX";
  for (int trial = 0; trial < 300; ++trial) {
    const int n = 2 + static_cast<int>(gen() % 14);
    const int columns = 1 + static_cast<int>(gen() % 30);
    const int rows = 1 + static_cast<int>(gen() % 30);
    Problem p(n, static_cast<float>(columns), static_cast<float>(rows));
    for (int a = 1; a <= n; ++a) {
      for (int b = a + 1; b <= n; ++b) p.code(a, b, codes[gen() % 6]);
    }
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        p.records.layout_grid(r, c) = static_cast<LayoutCell>(gen() % (n + 1));
      }
    }
    std::set<std::pair<int, int>> touching;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        const int here = p.records.layout_grid(r, c);
        // At the right or bottom edge the square stands in for its missing neighbour and is then
        // skipped as equal.
        const int right = c < columns ? p.records.layout_grid(r, c + 1) : here;
        const int below = r < rows ? p.records.layout_grid(r + 1, c) : here;
        for (const int other : {right, below}) {
          // Putting the smaller number first makes 1-2 and 2-1 one entry, in the order the codes
          // were set.
          if (other != here) touching.insert({std::min(here, other), std::max(here, other)});
        }
      }
    }
    float expected = 0;
    for (const auto& [a, b] : touching) expected += p.records.closeness_value_chart(a, b);
    EXPECT_EQ(
        rate_layout(p.records.layout_grid, {columns, rows}, p.records.closeness_value_chart).total,
        expected * 2)
        << "trial " << trial;
  }
}

}  // namespace
}  // namespace kovir
