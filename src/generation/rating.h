#pragma once
// The total closeness rating: every pair of different departments that share a side anywhere
// adds the value of its code once, and the sum is doubled. The pair marks are shared by the
// horizontal and the vertical pass, so a pair counts once however long its border is.

#include "shell/records.h"

namespace kovir {

struct Rating {
  float horizontal_sum = 0;
  float vertical_sum = 0;
  float total = 0;  // (horizontal + vertical) * 2
};

// Rates rows 1 to W and columns 1 to L of the grid with the closeness-value chart (whose row
// and column 0 are 0, so an unused square adds nothing).
Rating rate_layout(const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                   const Table<float>& closeness_value_chart);

}  // namespace kovir
