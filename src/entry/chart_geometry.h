#pragma once
// Where the triangular relations chart stands for a department count: the chart area, the text
// row of the first chart row and the column from which chart columns are counted. A count with a
// fraction gets the chart of its whole part, placed by the same formulas with the unrounded
// count: every text row and column is then the unrounded position plus its offset, rounded as a
// whole (a half to the even neighbour).

#include "shell/numbers.h"
#include "shell/page.h"

namespace kovir {

struct ChartGeometry {
  PixelBox area;          // the chart area, the drawing region of the cells
  float first_row = 0;    // the text row of chart row 0, unrounded
  float base_column = 0;  // the text column from which chart columns are counted, unrounded
  int rows = 0;           // chart rows and columns: departments 1 to the last but one by 2 to
                          // the last

  // Chart row i holds department i + 1; chart column j department j + 2.
  int reply_row(int i) const { return nearest_index(first_row + static_cast<float>(i)); }
  int reply_column(int j) const {
    return nearest_index(base_column + 4 + 4 * static_cast<float>(j));
  }
  int header_row() const { return nearest_index(first_row - 2); }
  // The number k stands over the column of department k.
  int header_column(int k) const {
    return nearest_index(base_column - 1 + 4 * static_cast<float>(k - 1));
  }
  // The label of chart row i; the two-digit labels 10 to 14 stand one column further left.
  int label_column(int i) const {
    const float shift = i + 1 >= 10 ? 1.0F : 0.0F;
    return nearest_index(base_column - 1 + 4 * static_cast<float>(i) - shift);
  }
};

ChartGeometry chart_geometry(float department_count);

}  // namespace kovir
