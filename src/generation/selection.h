#pragma once
// The random-selection rule: the first department is drawn at random; every further one is the
// first unplaced department found with a code of the highest level (A first) to any placed
// department, down to the minimum degree; when there is none, a random unplaced department.

#include <functional>
#include <vector>

#include "shell/random.h"
#include "shell/records.h"

namespace kovir {

// A random department from 1 to the whole number of departments: floor(r * count) + 1. A count
// with a fraction adds no department, so its whole part is used.
int random_department(Random& random, float department_count);

// Fills the placement order (positions 1 to N) and the placed marks. The random source is
// re-seeded from `seconds_since_midnight` first, as at the start of every layout.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight);

}  // namespace kovir
