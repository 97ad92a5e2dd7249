#pragma once
// The department areas screen on the 320 x 200 page: every department's area, its count of unit
// squares, the land-use gauge, and the choice between typing all areas again and going on.

#include <vector>

#include "entry/plant_ground.h"
#include "shell/machine.h"

namespace kovir {

// Returns when the user presses Space at the closing prompt; elements 1 to the last department of
// both arrays then hold accepted departments, whose unit squares together fit the plant's whole
// squares. The page stays in the 320 x 200 mode.
void areas_screen(Machine& m, const PlantGround& plant, float department_count,
                  std::vector<float>& department_areas, std::vector<float>& unit_square_counts);

}  // namespace kovir
