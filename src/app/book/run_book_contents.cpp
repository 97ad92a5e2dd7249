/*
 * Picks the best of the layouts built and lists the pairs of departments that touch in one grid,
 * both worked out from their arguments alone with nothing kept between calls.
 */
#include "app/book/run_book_contents.h"

#include <algorithm>
#include <set>
#include <utility>

namespace kovir {

std::optional<std::size_t> best_layout_index(const std::vector<BookLayout>& layouts) {
  std::optional<std::size_t> best;
  float best_rating = 0;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    // A tie goes to the later layout: shown ratings 12, 15, 15 give index 2.
    if (layouts[k].shown && layouts[k].rating >= best_rating) {
      best = k;
      best_rating = layouts[k].rating;
    }
  }
  return best;
}

std::vector<TouchingPair> touching_pairs(const Table<LayoutCell>& grid, GridSquares squares,
                                         const Table<float>& closeness_value_chart) {
  std::set<std::pair<int, int>> met;
  const auto meet = [&](int p, int q) {
    if (p != q && p != 0 && q != 0) met.insert({std::min(p, q), std::max(p, q)});
  };
  for (int i = 1; i <= squares.rows; ++i) {
    for (int j = 1; j <= squares.columns; ++j) {
      // Looking only left and up meets each shared side once; the set drops repeated pairs and
      // sorts the rest.
      if (j > 1) meet(grid(i, j), grid(i, j - 1));
      if (i > 1) meet(grid(i, j), grid(i - 1, j));
    }
  }
  std::vector<TouchingPair> pairs;
  for (const auto& [a, b] : met) pairs.push_back({a, b, 2 * closeness_value_chart(a, b)});
  return pairs;
}

}  // namespace kovir
