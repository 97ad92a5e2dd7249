#pragma once
// A search for a good placement order where trying every order would take too long: simulated
// annealing on exchanges of two positions, from a given order, restarted a few times. What it
// finds is found, not proven.

#include <cstdint>
#include <functional>

#include "study/layouts.h"

namespace kovir::study {

struct Found {
  Order order;
  double value = 0;  // the highest value seen, of `order`
  std::uint64_t tried = 0;
};

// Looks for the order of the highest `value`, trying `moves` exchanges in all. The same start and
// seed find the same order.
Found anneal(const std::function<double(const Order&)>& value, const Order& start,
             std::uint64_t moves, std::uint32_t seed);

}  // namespace kovir::study
