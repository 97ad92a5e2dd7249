#include "generation/rating.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "shell/numbers.h"

namespace kovir {

namespace {
constexpr int kMaxDepartment = 15;
constexpr int kSide = 16;
// met[p * 16 + q] is 1 once p and q (in that order) have been seen next to each other.
using MetTable = std::array<std::uint8_t, std::size_t{kSide} * kSide>;

bool pair_met(const MetTable& met, int p, int q) {
  return (met[static_cast<std::size_t>(p) * kSide + q] |
          met[static_cast<std::size_t>(q) * kSide + p]) != 0;
}
}  // namespace

// The marks shared by both passes mean: the horizontal sum holds every pair that meets side by
// side, the vertical sum every other pair that meets one above the other. Each pass is taken
// row by row here; the order within a pass does not change which pairs it finds.
namespace {
// Notes every pair (here[c], there[c]) that differs, for c = first to last: eight cells are
// compared at a time, and only where some differ are they looked at one by one. Most
// neighbours lie inside one department, so most words compare equal.
void note_differences(const LayoutCell* here, const LayoutCell* there, int first, int last,
                      MetTable& met) {
  const auto note = [&](int c) {
    met[static_cast<std::size_t>(here[c] & kMaxDepartment) * kSide + (there[c] & kMaxDepartment)] =
        1;
  };
  int c = first;
  for (; c + 7 <= last; c += 8) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, here + c, sizeof a);
    std::memcpy(&b, there + c, sizeof b);
    if (a == b) continue;
    for (int k = 0; k < 8; ++k) {
      if (here[c + k] != there[c + k]) note(c + k);
    }
  }
  for (; c <= last; ++c) {
    if (here[c] != there[c]) note(c);
  }
}
}  // namespace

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
    // Left neighbours: the pair (row[c], row[c - 1]) for c = 2 to L.
    note_differences(row + 1, row, 1, last_column - 1, horizontal);
    if (r > 1) note_differences(row, row - stride, 1, last_column, vertical);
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
