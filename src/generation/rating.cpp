#include "generation/rating.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "shell/numbers.h"

namespace kovir {

namespace {
constexpr int kMaxDepartment = 15;

// Notes every pair (here[c], there[c]) that differs, for c = first to last: eight cells are
// compared at a time, and only where some differ are they looked at one by one. Most
// neighbours lie inside one department, so most words compare equal.
void note_differences(const LayoutCell* here, const LayoutCell* there, int first, int last,
                      MetPairs& met) {
  int c = first;
  for (; c + 7 <= last; c += 8) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, here + c, sizeof a);
    std::memcpy(&b, there + c, sizeof b);
    if (a == b) continue;
    for (int k = 0; k < 8; ++k) {
      if (here[c + k] != there[c + k]) met.note(here[c + k], there[c + k]);
    }
  }
  for (; c <= last; ++c) {
    if (here[c] != there[c]) met.note(here[c], there[c]);
  }
}
}  // namespace

// The marks shared by both passes mean: the horizontal sum holds every pair that meets side by
// side, the vertical sum every other pair that meets one above the other. Each pass is taken
// row by row here; the order within a pass does not change which pairs it finds.
Rating rate_layout(const Table<LayoutCell>& grid, GridSquares squares,
                   const Table<float>& closeness_value_chart) {
  const int last_row = squares.rows;
  const int last_column = squares.columns;
  MetPairs horizontal;
  MetPairs vertical;
  const int stride = grid.columns();
  const LayoutCell* cells = grid.data();
  for (int r = 1; r <= last_row; ++r) {
    const LayoutCell* row = cells + static_cast<std::ptrdiff_t>(r) * stride;
    // Left neighbours: the pair (row[c], row[c - 1]) for c = 2 to last_column.
    note_differences(row + 1, row, 1, last_column - 1, horizontal);
    if (r > 1) note_differences(row, row - stride, 1, last_column, vertical);
  }
  return rating_of(horizontal, vertical, closeness_value_chart);
}

Rating rating_of(const MetPairs& horizontal, const MetPairs& vertical,
                 const Table<float>& closeness_value_chart) {
  const int departments = std::min(closeness_value_chart.last_row(), kMaxDepartment);
  Rating rating;
  if (departments < 1) return rating;
  const unsigned within = (2U << departments) - 1;  // departments 0 to `departments`
  for (int p = 0; p < departments; ++p) {
    // Only the pairs p, q with q above p, in increasing q, as the passes would add them.
    const unsigned above = within & ~((2U << p) - 1);
    const unsigned side_by_side = horizontal.met[static_cast<std::size_t>(p)] & above;
    unsigned met = (side_by_side | vertical.met[static_cast<std::size_t>(p)]) & above;
    while (met != 0) {
      const int q = std::countr_zero(met);
      met &= met - 1;
      if ((side_by_side >> q & 1U) != 0) {
        rating.horizontal_sum += closeness_value_chart(p, q);
      } else {
        rating.vertical_sum += closeness_value_chart(p, q);
      }
    }
  }
  rating.total = (rating.horizontal_sum + rating.vertical_sum) * 2;
  return rating;
}

}  // namespace kovir
