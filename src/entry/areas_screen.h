#pragma once
// The department areas screen on the 320 x 200 page: every department's area, its count of unit
// squares, the land-use gauge, and the choice between typing all areas again and going on.

#include <vector>

#include "shell/machine.h"

namespace kovir {

// Returns when the user presses Space at the closing prompt; elements 1 to N of both arrays then
// hold accepted departments. The page stays in the 320 x 200 mode.
void areas_screen(Machine& m, float department_count, std::vector<float>& department_areas,
                  std::vector<float>& unit_square_counts, float unit_square_side,
                  float plant_length, float plant_width);

}  // namespace kovir
