/*
 * Climbs from one order to a local best: each round rates every exchange of two positions and
 * takes the highest.
 */
#include "study/exchange.h"

#include <utility>

namespace kovir::study {

Exchange exchange_from(Layouts& layouts, const Order& start) {
  Exchange exchange{start, layouts.rating(start), {}};
  Order order = start;
  float rating = exchange.start_rating;
  const std::size_t n = order.size();
  for (;;) {
    float best = rating;
    std::pair<std::size_t, std::size_t> best_pair{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        std::swap(order[i], order[j]);
        const float tried = layouts.rating(order);
        std::swap(order[i], order[j]);
        if (tried > best) {
          best = tried;
          best_pair = {i, j};
        }
      }
    }
    // Going on only at a strictly higher rating keeps any order from coming back, so the loop
    // ends.
    if (best <= rating) return exchange;
    const auto [i, j] = best_pair;
    std::swap(order[i], order[j]);
    rating = best;
    // After the swap, order[j] is the department that stood at i.
    exchange.steps.push_back({order[j], order[i], rating, order});
  }
}

}  // namespace kovir::study
