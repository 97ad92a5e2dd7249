/*
 * Sums the largest positive chart values twice, once over all pairs and once department by
 * department, and keeps the lower result.
 */
#include "study/bound.h"

#include <algorithm>
#include <functional>

namespace kovir::study {

namespace {
// The sum of the `most` largest positive values.
float largest(std::vector<float> values, int most) {
  std::sort(values.begin(), values.end(), std::greater<>());
  float sum = 0;
  for (int k = 0; k < most && k < static_cast<int>(values.size()) && values[k] > 0; ++k) {
    sum += values[static_cast<std::size_t>(k)];
  }
  return sum;
}
}  // namespace

Bound bound_of(const Table<float>& chart, const std::vector<int>& squares) {
  Bound bound;
  const int n = std::min(chart.last_row(), static_cast<int>(squares.size()) - 1);
  // Fewer than two departments form no pair, so the bounds stay 0.
  if (n < 2) return bound;
  std::vector<float> pairs;
  float ends = 0;
  for (int a = 1; a <= n; ++a) {
    std::vector<float> own;
    for (int b = 1; b <= n; ++b) {
      if (b != a) own.push_back(chart(a, b));
      if (b > a) pairs.push_back(chart(a, b));
    }
    ends += largest(own, 2 * squares[static_cast<std::size_t>(a)] + 2);
  }
  // Each pair is in `pairs` once, hence the doubling. Two departments need their own case, as 3 *
  // 2 - 6 would allow no pair.
  bound.planar_rating = 2 * largest(pairs, n == 2 ? 1 : 3 * n - 6);
  bound.sides_rating = ends;  // twice half the sum of the ends
  bound.rating = std::min(bound.planar_rating, bound.sides_rating);
  return bound;
}

}  // namespace kovir::study
