#pragma once
// The benchmarks' problem: a plant of `columns` x `rows` unit squares filled by `departments`
// departments of near-equal areas, with random closeness codes (the same for the same seed), and
// a minimum degree down to O so that the search runs its levels. The native and the WebAssembly
// benchmarks build the same one.
#include <cstddef>
#include <random>

#include "shell/records.h"

namespace kovir {

inline Records bench_problem(int columns, int rows, int departments, unsigned seed) {
  Records r;
  r.grid_columns = static_cast<float>(columns);
  r.grid_rows = static_cast<float>(rows);
  r.department_count = static_cast<float>(departments);
  r.minimum_degree_rank = 4;
  r.closeness_value_table = kClosenessValues;
  const auto size = static_cast<std::size_t>(departments) + 1;
  r.unit_square_counts.assign(size, 0);
  r.placement_order.assign(size, 0);
  r.closeness_value_chart = Table<float>(departments, departments);
  std::mt19937 gen(seed);
  for (int a = 1; a <= departments; ++a) {
    for (int b = a + 1; b <= departments; ++b) {
      const float v = kClosenessValues[1 + gen() % 6];
      r.closeness_value_chart(a, b) = v;
      r.closeness_value_chart(b, a) = v;
    }
  }
  const int capacity = columns * rows;
  for (int d = 1; d <= departments; ++d) {
    r.unit_square_counts[static_cast<std::size_t>(d)] =
        static_cast<float>(capacity / departments + (d <= capacity % departments ? 1 : 0));
  }
  r.layout_grid = Table<LayoutCell>(rows, columns);
  return r;
}

}  // namespace kovir
