/*
 * Simulated annealing that maximises a caller's value over orders by exchanging two positions at a
 * time. A sample of exchanges from the start sets the temperature scale; each restart then cools
 * from hot to cold, taking every gain and some losses. One generator, seeded once, feeds both the
 * sampling and the walk, so adding or removing a draw changes all that follows.
 */
#include "study/search.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kovir::study {

namespace {
constexpr int kRestarts = 8;

// The typical change one exchange makes, from a few random exchanges of the start.
double typical_change(const std::function<double(const Order&)>& value, Order order,
                      std::mt19937& gen) {
  const double start = value(order);
  double sum = 0;
  const int samples = 40;
  for (int i = 0; i < samples; ++i) {
    const auto a = gen() % order.size();
    const auto b = gen() % order.size();
    std::swap(order[a], order[b]);
    sum += std::abs(value(order) - start);
    std::swap(order[a], order[b]);
  }
  // At least 1, so that the temperature derived from it stays above zero even where no sampled
  // exchange changes the value.
  return std::max(sum / samples, 1.0);
}
}  // namespace

Found anneal(const std::function<double(const Order&)>& value, const Order& start,
             std::uint64_t moves, std::uint32_t seed) {
  Found best{start, value(start), 1};
  if (start.size() < 2 || moves == 0) return best;
  std::mt19937 gen(seed);
  const double hot = typical_change(value, start, gen);
  const double cold = hot / 5000;
  const std::uint64_t per_run = std::max<std::uint64_t>(moves / kRestarts, 1);
  for (int run = 0; run < kRestarts; ++run) {
    // Every restart from the best so far, so a later run refines what an earlier one found.
    Order order = best.order;
    double now = best.value;
    for (std::uint64_t move = 0; move < per_run; ++move) {
      // Geometric cooling: with hot = 50 and cold = 0.01, halfway through a run t is about 0.71.
      const double t =
          hot * std::pow(cold / hot, static_cast<double>(move) / static_cast<double>(per_run));
      const auto a = gen() % order.size();
      auto b = gen() % (order.size() - 1);
      // Skips over a, so the two positions always differ: with 5 positions and a = 2, draws 0 to 3
      // become 0, 1, 3, 4.
      if (b >= a) ++b;
      std::swap(order[a], order[b]);
      const double next = value(order);
      ++best.tried;
      const double gain = next - now;
      if (gain >= 0 || std::generate_canonical<double, 32>(gen) < std::exp(gain / t)) {
        now = next;
        if (now > best.value) {
          best.value = now;
          best.order = order;
        }
      } else {
        std::swap(order[a], order[b]);
      }
    }
  }
  return best;
}

}  // namespace kovir::study
