#pragma once
// Improvement by exchange: from a placement order, exchange the departments of two positions,
// lay the new order by the sweep and rate it; take the best of every such exchange, and repeat
// from there until no exchange raises the rating. Every step taken is kept.

#include <vector>

#include "study/layouts.h"

namespace kovir::study {

struct ExchangeStep {
  int first = 0;  // the two departments exchanged
  int second = 0;
  float rating = 0;  // of the order after the exchange
  Order order;
};

struct Exchange {
  Order start;
  float start_rating = 0;
  std::vector<ExchangeStep> steps;  // each raises the rating; the last order is a local best
};

// Of equal exchanges the first in position order is taken.
Exchange exchange_from(Layouts& layouts, const Order& start);

}  // namespace kovir::study
