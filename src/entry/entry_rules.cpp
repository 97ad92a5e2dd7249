#include "entry/entry_rules.h"

#include <cmath>

#include "shell/numbers.h"
#include "shell/records.h"

namespace kovir {

// The side must divide the whole length and the whole width. Beyond that the program refuses a
// side that rounds to 0, a plant whose area or unit-square area is beyond single precision, and
// a plant whose grid cannot be drawn (more than 118 columns or 100 rows, less than one whole row
// or column) or whose whole unit squares are fewer than the departments (each needs one: fewer
// would trap the areas entry).
PlantFit plant_fit(const PlantGround& plant, float department_count) {
  const double whole_length = nearest_whole(plant.length);
  const double whole_width = nearest_whole(plant.width);
  const double whole_side = nearest_whole(plant.unit_square_side);
  if (whole_side == 0) return PlantFit::SideRoundsToZero;
  if (std::fmod(whole_length, whole_side) != 0 || std::fmod(whole_width, whole_side) != 0) {
    return PlantFit::NotAMultiple;
  }
  const float columns = plant.grid_columns();
  const float rows = plant.grid_rows();
  if (!(columns <= kMaxGridColumns && rows <= kMaxGridRows)) return PlantFit::GridTooLarge;
  const GridSquares whole = grid_squares_of(columns, rows);
  if (whole.columns < 1 || whole.rows < 1) return PlantFit::NoWholeSquare;
  const float side = plant.unit_square_side;
  if (!std::isfinite(plant.length * plant.width) || !std::isfinite(side * side)) {
    return PlantFit::BeyondPrecision;
  }
  if (!(plant.whole_squares() >= department_count)) return PlantFit::FewerSquaresThanDepartments;
  return PlantFit::Fits;
}

float unit_squares_of(float area, float unit_square_side) {
  return std::floor(area / (unit_square_side * unit_square_side));
}

AreaVerdict area_verdict(int department, float department_count, float squares, float used_total,
                         float capacity) {
  if (squares == 0 && used_total < capacity) return AreaVerdict::TooSmall;
  if (static_cast<float>(department) < department_count && used_total == capacity) {
    return AreaVerdict::NoVacancy;
  }
  if (used_total > capacity) return AreaVerdict::Exceeds;
  return AreaVerdict::Accepted;
}

}  // namespace kovir
