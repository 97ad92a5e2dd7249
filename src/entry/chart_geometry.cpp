#include "entry/chart_geometry.h"

#include <cmath>

#include "shell/numbers.h"

namespace kovir {

ChartGeometry chart_geometry(float department_count) {
  const float q = department_count - 1;
  const bool even = std::fmod(nearest_whole(q), 2.0F) == 0;
  const float middle = even ? 167 : 174;
  const float first_row = even ? (16 - q) / 2 + 5 : (15 - q) / 2 + 6;
  ChartGeometry g;
  g.area = {nearest_index(317 - 16 * q), nearest_index(middle - 7 * q), nearest_index(314 + 16 * q),
            nearest_index(middle + 7 * q)};
  g.first_row = nearest_index(first_row);
  g.base_column = nearest_index(38 - 2 * q);
  g.rows = std::max(0, loop_last(department_count) - 1);
  return g;
}

}  // namespace kovir
