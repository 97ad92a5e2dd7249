#pragma once
// The rules the entry screens judge their replies by, apart from the drawing: whether a width,
// a department count, a unit-square side or an area is accepted. A problem read from a file is
// judged by the same rules before the screens see it, so that it never meets a refusal there.

#include <cstddef>

#include "entry/plant_ground.h"

namespace kovir {

// The plant's length and width are read from the first characters of their replies only.
inline constexpr std::size_t kPlantReplyCharacters = 8;

// The width may equal the length, not exceed it.
inline bool width_accepted(float width, float length) {
  return !(width > length);
}

// 2 to 15 departments; a fraction is accepted and adds no department.
inline bool department_count_accepted(float count) {
  return !(count > 15 || count < 2);
}

// Whether a unit-square side fits the plant for its departments, and if not, why.
enum class PlantFit {
  Fits,
  SideRoundsToZero,             // the side taken to the nearest whole number is 0
  NotAMultiple,                 // the whole side divides the whole length or the whole width not
  GridTooLarge,                 // more than kMaxGridColumns columns or kMaxGridRows rows
  NoWholeSquare,                // less than one whole column or row
  BeyondPrecision,              // the plant's area or the unit square's is beyond single precision
  FewerSquaresThanDepartments,  // each department needs a whole square of the sweep path
};
PlantFit plant_fit(const PlantGround& plant, float department_count);

// The unit squares an area occupies: the whole squares it covers, rounded down.
float unit_squares_of(float area, float unit_square_side);

// What the areas screen does with department `department`'s squares, where `used_total` already
// counts them with those of the departments accepted before, and `capacity` is the plant's whole
// squares.
enum class AreaVerdict {
  Accepted,
  TooSmall,   // no whole square while the plant has room: the area is asked again
  NoVacancy,  // the plant is full with departments still to come: every area is asked again
  Exceeds,    // more squares than the plant has: the area is asked again
};
AreaVerdict area_verdict(int department, float department_count, float squares, float used_total,
                         float capacity);

}  // namespace kovir
