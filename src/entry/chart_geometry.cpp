#include "entry/chart_geometry.h"

#include <algorithm>
#include <cmath>

#include "shell/records.h"

namespace kovir {

// The chart is centred on the page: an even (rounded) number of chart rows puts its middle edge
// on pixel row 167, an odd one the middle of its centre row on 174, so that every chart row keeps
// to one text row of 14 pixels.
ChartGeometry chart_geometry(float department_count) {
  const float q = department_count - 1;  // chart rows, unrounded
  const bool even = std::fmod(nearest_whole(q), 2.0F) == 0;
  const float middle = even ? 167 : 174;
  ChartGeometry g;
  g.area = {nearest_index(317 - 16 * q), nearest_index(middle - 7 * q), nearest_index(314 + 16 * q),
            nearest_index(middle + 7 * q)};
  g.first_row = even ? (16 - q) / 2 + 5 : (15 - q) / 2 + 6;
  g.base_column = 38 - 2 * q;
  g.rows = std::max(0, whole_departments(department_count) - 1);
  return g;
}

}  // namespace kovir
