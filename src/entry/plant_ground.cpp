#include "entry/plant_ground.h"

#include <algorithm>
#include <cmath>

#include "shell/numbers.h"

namespace kovir {

// The squares of the sweep path, counted: its strips are two columns wide and start at the odd
// columns up to columns - ((columns - 1, rounded) mod 2); the last one ends at the last whole
// column, and every strip runs over every whole row. A fractional count of columns whose whole
// part is odd and whose fraction is above a half so loses its last whole column.
float PlantGround::whole_squares() const {
  const float columns = grid_columns();
  const float rows = grid_rows();
  const float last_start = columns - std::fmod(nearest_whole(columns - 1), 2.0F);
  if (!(last_start >= 1) || !(rows >= 1)) return 0;
  const float strips = std::floor((last_start + 1) / 2);
  const float covered = std::min(2 * strips, std::floor(columns));
  return covered * std::floor(rows);
}

}  // namespace kovir
