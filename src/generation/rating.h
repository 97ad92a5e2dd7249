#pragma once
// The total closeness rating: every pair of different departments that share a side anywhere
// adds the value of its code once, and the sum is doubled. The pair marks are shared by the
// horizontal and the vertical pass, so a pair counts once however long its border is.

#include <array>
#include <cstdint>

#include "shell/records.h"

namespace kovir {

struct Rating {
  float horizontal_sum = 0;
  float vertical_sum = 0;
  float total = 0;  // (horizontal + vertical) * 2
};

// Rates the whole `squares` of the grid, square by square, with the closeness-value chart (whose
// row and column 0 are 0, so an unused square adds nothing).
Rating rate_layout(const Table<LayoutCell>& grid, GridSquares squares,
                   const Table<float>& closeness_value_chart);

// The pairs of departments (0 to 15) that have been seen next to each other: bit q of
// `met[p]` is set once p and q met. Noting p next to q sets both bits.
struct MetPairs {
  std::array<std::uint16_t, 16> met{};
  void note(unsigned p, unsigned q) {
    met[p & 15U] = static_cast<std::uint16_t>(met[p & 15U] | 1U << (q & 15U));
    met[q & 15U] = static_cast<std::uint16_t>(met[q & 15U] | 1U << (p & 15U));
  }
  bool has(int p, int q) const { return (met[static_cast<std::size_t>(p)] >> q & 1U) != 0; }
};

// The rating from the pairs the horizontal pass met and the pairs the vertical pass met: a pair
// met side by side adds to the horizontal sum, any other pair met one above the other to the
// vertical sum, in increasing department order.
Rating rating_of(const MetPairs& horizontal, const MetPairs& vertical,
                 const Table<float>& closeness_value_chart);

}  // namespace kovir
