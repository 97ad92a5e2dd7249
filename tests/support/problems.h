#pragma once
// Small problems for the engine tests, built straight into the records as the entry screens
// leave them.

#include <initializer_list>
#include <string>
#include <utility>

#include "shell/numbers.h"
#include "shell/records.h"

namespace kovir::testing {

inline float code_value(char code) {
  for (int k = 1; k <= 6; ++k) {
    if (kClosenessLetters[k] == code) return kClosenessValues[k];
  }
  return 0;
}

// A problem of n departments on a grid of `columns` by `rows`; every pair U unless set with `code`.
struct Problem {
  Records records;

  Problem(int n, float columns, float rows, char minimum_degree = 'A') {
    Records& r = records;
    r.department_count = static_cast<float>(n);
    r.grid_columns = columns;
    r.grid_rows = rows;
    r.unit_square_side = 10;
    r.plant_length = columns * 10;
    r.plant_width = rows * 10;
    r.layouts_per_iteration = 1;
    r.closeness_value_table = kClosenessValues;
    for (int k = 1; k <= 6; ++k) {
      if (kClosenessLetters[k] == minimum_degree) r.minimum_degree_rank = static_cast<float>(k);
    }
    const auto size = static_cast<std::size_t>(n) + 1;
    r.department_areas.assign(size, 0);
    r.unit_square_counts.assign(size, 0);
    r.placement_order.assign(size, 0);
    r.closeness_letter_chart = Table<std::string>(n, n);
    r.closeness_value_chart = Table<float>(n, n);
    r.layout_grid = Table<LayoutCell>(nearest_index(rows), nearest_index(columns));
    r.best_layout = Table<LayoutCell>(nearest_index(rows), nearest_index(columns));
  }
  Problem& code(int a, int b, char letter) {
    records.closeness_value_chart(a, b) = code_value(letter);
    records.closeness_value_chart(b, a) = code_value(letter);
    return *this;
  }
  Problem& squares(std::initializer_list<float> counts) {
    int d = 1;
    for (const float c : counts) {
      records.unit_square_counts[static_cast<std::size_t>(d)] = c;
      records.department_areas[static_cast<std::size_t>(d)] = c * 100;
      ++d;
    }
    return *this;
  }
};

}  // namespace kovir::testing
