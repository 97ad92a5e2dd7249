#pragma once
// Where the triangular relations chart stands for a department count: the chart area, the text
// row of chart row 0 and the column from which chart columns are counted. A count with a
// fraction gets the chart of its whole part, placed by the same formulas.

#include "shell/page.h"

namespace kovir {

struct ChartGeometry {
  PixelBox area;        // the chart area, the drawing region of the cells
  int first_row = 0;    // R0: the text row of chart row 0
  int base_column = 0;  // K0
  int rows = 0;         // chart rows and columns: departments 1 to N - 1 by 2 to N

  int reply_row(int i) const { return first_row + i; }
  int reply_column(int j) const { return base_column + 4 + 4 * j; }
  int header_row() const { return first_row - 2; }
  int header_column(int k) const { return base_column - 1 + 4 * (k - 1); }
  int label_column(int i) const { return base_column - 1 + 4 * i - (i + 1 >= 10 ? 1 : 0); }
};

ChartGeometry chart_geometry(float department_count);

}  // namespace kovir
