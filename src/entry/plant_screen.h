#pragma once
// The plant and run parameters screen: plant length and width, department count, minimum degree
// of relationship, minimum total closeness rating, layouts per iteration and unit-square side.

#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

enum class PlantOutcome { GoOn, Quit, Restart };

// Asks every field from the first, allocates the department arrays, the charts and the layout
// grids, and returns the key chosen at the closing prompt (Enter has sounded its tone).
PlantOutcome plant_screen(Machine& m, Records& records);

}  // namespace kovir
