#include "generation/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>

#include "shell/numbers.h"
#include "support/problems.h"

namespace kovir {
namespace {

std::vector<std::vector<int>> rows_of(const Table<LayoutCell>& grid) {
  std::vector<std::vector<int>> rows;
  for (int r = 1; r <= grid.last_row(); ++r) {
    rows.emplace_back();
    for (int c = 1; c <= grid.last_column(); ++c) rows.back().push_back(grid(r, c));
  }
  return rows;
}

TEST(Sweep, TheWorkedExampleOnFiveByThree) {
  const std::vector<GridSpot> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1},
                                          {3, 2}, {3, 3}, {3, 4}, {2, 3}, {2, 4},
                                          {1, 3}, {1, 4}, {1, 5}, {2, 5}, {3, 5}};
  EXPECT_EQ(sweep_path(5, 3), expected);
  Table<LayoutCell> grid(3, 5);
  lay_out({0, 2, 1, 3}, {0, 6, 4, 3}, 3, sweep_path(5, 3), grid);
  EXPECT_EQ(rows_of(grid),
            (std::vector<std::vector<int>>{{2, 2, 3, 3, 3}, {2, 2, 1, 1, 0}, {1, 1, 1, 1, 0}}));
}

TEST(Sweep, NarrowAndFlatGrids) {
  EXPECT_EQ(sweep_path(1, 3), (std::vector<GridSpot>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(sweep_path(4, 1), (std::vector<GridSpot>{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
  // An odd number of strips: the one-column last strip runs downward.
  const auto path = sweep_path(5, 2);
  EXPECT_EQ(path.back(), (GridSpot{2, 5}));
  EXPECT_EQ(path[path.size() - 2], (GridSpot{1, 5}));
  // An even number of strips ending on a one-column strip runs upward.
  const auto seven = sweep_path(7, 2);
  EXPECT_EQ(seven.back(), (GridSpot{1, 7}));
  // A fractional grid of 2.04 columns is swept as 2 columns.
  EXPECT_EQ(sweep_path(2.04F, 1), (std::vector<GridSpot>{{1, 1}, {1, 2}}));
  EXPECT_EQ(sweep_path(3.4F, 1.5F), (std::vector<GridSpot>{{1, 1}, {1, 2}, {1, 3}}));
}

TEST(Sweep, ACountOfZeroStillTakesOneSquareUnlessThePathIsFull) {
  Table<LayoutCell> grid(2, 2);
  // Departments 1 and 2 fill the plant; department 3 with no squares comes last: it gets none.
  lay_out({0, 1, 2, 3}, {0, 2, 2, 0}, 3, sweep_path(2, 2), grid);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<int>>{{1, 1}, {2, 2}}));
  // Placed in the middle it takes one square, and the last one gets one fewer.
  Table<LayoutCell> other(2, 2);
  lay_out({0, 1, 3, 2}, {0, 2, 2, 0}, 3, sweep_path(2, 2), other);
  EXPECT_EQ(rows_of(other), (std::vector<std::vector<int>>{{1, 1}, {3, 2}}));
}

// Every grid the entry allows: each department is one run of its count along the path, the
// squares past the total stay 0.
TEST(Sweep, PropertyEveryDepartmentIsOneRunOfItsCount) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 400; ++trial) {
    const int columns = 1 + static_cast<int>(gen() % 118);
    const int rows = 1 + static_cast<int>(gen() % 100);
    const int capacity = columns * rows;
    const int n = 2 + static_cast<int>(gen() % 14);
    if (capacity < n) continue;
    std::vector<float> counts(n + 1, 0);
    int left = capacity - n;
    for (int d = 1; d <= n; ++d) {
      const int extra = left > 0 ? static_cast<int>(gen() % (left / 2 + 1)) : 0;
      counts[d] = static_cast<float>(1 + extra);
      left -= extra;
    }
    std::vector<float> order(n + 1, 0);
    std::vector<int> perm(n);
    for (int d = 0; d < n; ++d) perm[d] = d + 1;
    std::shuffle(perm.begin(), perm.end(), gen);
    for (int k = 1; k <= n; ++k) order[k] = static_cast<float>(perm[k - 1]);

    const auto path = sweep_path(static_cast<float>(columns), static_cast<float>(rows));
    ASSERT_EQ(path.size(), static_cast<std::size_t>(capacity));
    std::set<std::pair<int, int>> distinct;
    for (const auto& s : path) distinct.insert({s.row, s.column});
    ASSERT_EQ(distinct.size(), path.size());         // the path visits each square once
    for (std::size_t i = 1; i < path.size(); ++i) {  // and steps to a neighbouring square
      const int dr = std::abs(path[i].row - path[i - 1].row);
      const int dc = std::abs(path[i].column - path[i - 1].column);
      ASSERT_TRUE(dr <= 1 && dc <= 1 && dr + dc > 0) << trial;
    }

    Table<LayoutCell> grid(rows, columns);
    lay_out(order, counts, n, path, grid);
    std::size_t at = 0;
    for (int k = 1; k <= n; ++k) {
      const int d = static_cast<int>(order[k]);
      for (int i = 0; i < static_cast<int>(counts[d]); ++i, ++at) {
        ASSERT_EQ(grid(path[at].row, path[at].column), d) << "trial " << trial;
      }
    }
    for (; at < path.size(); ++at) ASSERT_EQ(grid(path[at].row, path[at].column), 0);
  }
}

// Laid into any cells: each square of the path where its offset says, as the department's byte
// given, the squares past the last run left as they were; for random shapes, counts and orders,
// and offsets that make rows of every length a few steps apart or none.
TEST(Sweep, LaysIntoAnyCellsAsIntoTheGrid) {
  std::mt19937 gen(30);
  std::array<LayoutCell, 256> shown{};
  for (int d = 0; d < 256; ++d)
    shown[static_cast<std::size_t>(d)] = static_cast<LayoutCell>(255 - d);
  for (int trial = 0; trial < 300; ++trial) {
    const float columns = static_cast<float>(1 + gen() % 118) + (gen() % 2 == 0 ? 0.5F : 0.0F);
    const float rows = static_cast<float>(1 + gen() % 100);
    const auto path = sweep_path(columns, rows);
    if (path.empty()) continue;
    const int n = 2 + static_cast<int>(gen() % 14);
    std::vector<float> counts(static_cast<std::size_t>(n) + 1, 0);
    for (int d = 1; d <= n; ++d) {
      counts[static_cast<std::size_t>(d)] =
          static_cast<float>(gen() % (2 * path.size() / static_cast<std::size_t>(n) + 1));
    }
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int d = 0; d < n; ++d) perm[static_cast<std::size_t>(d)] = d + 1;
    std::shuffle(perm.begin(), perm.end(), gen);
    std::vector<float> order(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= n; ++k)
      order[static_cast<std::size_t>(k)] = static_cast<float>(perm[k - 1]);
    // The grid's cells, each followed by a gap of 0 to 2 bytes: rows of strips a step apart
    // that differs from row to row.
    const int stride = static_cast<int>(columns) + 2;
    std::vector<std::int32_t> offsets;
    std::vector<std::int32_t> offset_of(static_cast<std::size_t>(stride) *
                                        (static_cast<std::size_t>(rows) + 2));
    std::int32_t at = 0;
    for (std::size_t cell = 0; cell < offset_of.size(); ++cell) {
      offset_of[cell] = at;
      at += 1 + static_cast<std::int32_t>(gen() % 3);
    }
    for (const GridSpot& spot : path) {
      offsets.push_back(offset_of[static_cast<std::size_t>(spot.row * stride + spot.column)]);
    }
    std::vector<LayoutCell> cells(static_cast<std::size_t>(at), 7);
    SweepPath sweep(offsets);
    const std::size_t laid = sweep.lay(order, counts, n, cells.data(), shown);
    Table<LayoutCell> grid(static_cast<int>(rows) + 1, stride - 1);
    lay_out(order, counts, n, path, grid);
    std::vector<DepartmentRun> runs;
    department_runs(order, counts, n, path.size(), runs);
    std::size_t expected_laid = 0;
    for (const DepartmentRun& run : runs) expected_laid += static_cast<std::size_t>(run.squares);
    ASSERT_EQ(laid, expected_laid) << "trial " << trial;
    // Nothing but the squares laid is written.
    ASSERT_EQ(static_cast<std::size_t>(
                  std::count_if(cells.begin(), cells.end(), [](LayoutCell c) { return c != 7; })),
              laid)
        << "trial " << trial;
    for (std::size_t k = 0; k < path.size(); ++k) {
      const LayoutCell want = k < laid ? shown[grid(path[k].row, path[k].column)] : LayoutCell{7};
      ASSERT_EQ(cells[static_cast<std::size_t>(offsets[k])], want)
          << "trial " << trial << " square " << k;
    }
  }
}

}  // namespace
}  // namespace kovir
