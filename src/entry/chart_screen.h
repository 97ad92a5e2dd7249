#pragma once
// The relations chart screen: an empty triangular chart for the departments, a closeness code
// asked for every pair row by row, corrections pair by pair, and on confirmation the
// closeness-value chart.

#include <string>

#include "shell/machine.h"
#include "shell/table.h"

namespace kovir {

// Returns when the chart is confirmed with Space; the closeness-value chart then holds the value
// of every pair of departments in both orders and 0 on the diagonal (row and column 0 untouched).
// The closeness-letter chart keeps the code of the pair a < b at (a - 1, b - 2). The chart area
// stays the drawing region.
void chart_screen(Machine& m, Table<float>& closeness_value_chart,
                  Table<std::string>& closeness_letter_chart, float department_count);

}  // namespace kovir
