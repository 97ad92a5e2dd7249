#include "generation/rating.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "shell/numbers.h"

namespace kovir {

namespace {
constexpr int kMaxDepartment = 15;
constexpr int kSide = 16;
// met[p * 16 + q] is 1 once p and q (in that order) have been seen next to each other; the
// diagonal is set too and never read. Plain stores with no test keep the passes branch-free.
using MetTable = std::array<std::uint8_t, kSide * kSide>;

bool pair_met(const MetTable& met, int p, int q) {
  return (met[static_cast<std::size_t>(p) * kSide + q] |
          met[static_cast<std::size_t>(q) * kSide + p]) != 0;
}
}  // namespace

// The marks shared by both passes mean: the horizontal sum holds every pair that meets side by
// side, the vertical sum every other pair that meets one above the other. Each pass is taken
// row by row here; the order within a pass does not change which pairs it finds.
Rating rate_layout(const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                   const Table<float>& closeness_value_chart) {
  const int last_row = loop_last(grid_rows);
  const int last_column = loop_last(grid_columns);
  const int departments = std::min(closeness_value_chart.last_row(), kMaxDepartment);
  MetTable horizontal{};
  MetTable vertical{};
  const int stride = grid.columns();
  const LayoutCell* cells = grid.data();
  for (int r = 1; r <= last_row; ++r) {
    const LayoutCell* row = cells + static_cast<std::ptrdiff_t>(r) * stride;
    for (int c = 2; c <= last_column; ++c) {
      horizontal[(row[c] & kMaxDepartment) * kSide + (row[c - 1] & kMaxDepartment)] = 1;
    }
    if (r == 1) continue;
    const LayoutCell* above = row - stride;
    for (int c = 1; c <= last_column; ++c) {
      vertical[(row[c] & kMaxDepartment) * kSide + (above[c] & kMaxDepartment)] = 1;
    }
  }
  Rating rating;
  for (int p = 0; p <= departments; ++p) {
    for (int q = p + 1; q <= departments; ++q) {
      if (pair_met(horizontal, p, q)) {
        rating.horizontal_sum += closeness_value_chart(p, q);
      } else if (pair_met(vertical, p, q)) {
        rating.vertical_sum += closeness_value_chart(p, q);
      }
    }
  }
  rating.total = (rating.horizontal_sum + rating.vertical_sum) * 2;
  return rating;
}

}  // namespace kovir
