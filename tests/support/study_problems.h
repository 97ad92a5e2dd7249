#pragma once
// Random problems for the study's tests, straight into the records: a grid, random codes (some
// charts with no A at all), random counts of squares that leave room, now and then a count of
// 0 (one square all the same) or more than the path holds.

#include <random>
#include <vector>

#include "generation/sweep.h"
#include "shell/records.h"
#include "support/problems.h"

namespace kovir::testing {

struct StudyProblemShape {
  int departments = 0;
  float columns = 0;
  float rows = 0;
  char minimum = 'A';
  const char* codes = "AEIOUX";  // the codes the chart is drawn from
};

inline Problem study_problem(std::mt19937& gen, const StudyProblemShape& shape) {
  const int n = shape.departments;
  Problem p(n, shape.columns, shape.rows, shape.minimum);
  const std::string codes = shape.codes;
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) p.code(a, b, codes[gen() % codes.size()]);
  }
  const int squares = static_cast<int>(sweep_path(shape.columns, shape.rows).size());
  int left = squares - n + static_cast<int>(gen() % 2);  // now and then past the path's end
  for (int d = 1; d <= n; ++d) {
    int count = 1;
    if (gen() % 5 == 0) {
      count = 0;
    } else if (left > 0) {
      count = 1 + static_cast<int>(gen() % static_cast<unsigned>(left / 2 + 1));
      left -= count - 1;
    }
    p.records.unit_square_counts[static_cast<std::size_t>(d)] = static_cast<float>(count);
  }
  p.records.layouts_per_iteration = static_cast<float>(1 + gen() % 5);
  return p;
}

// Every order of departments 1 to n, in increasing order of orders.
inline std::vector<std::vector<int>> every_order(int n) {
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int d = 0; d < n; ++d) order[static_cast<std::size_t>(d)] = d + 1;
  std::vector<std::vector<int>> all;
  do {
    all.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return all;
}

}  // namespace kovir::testing
