#pragma once
// The random-selection rule: the first department is drawn at random; every further one is the
// first unplaced department found with a code of the highest level (A first) to any placed
// department, down to the minimum degree of relationship; when there is none, a random
// unplaced department.

#include <array>
#include <cstdint>

#include "shell/random.h"
#include "shell/records.h"

namespace kovir {

// A random department from 1 to `departments`: the floor of r times `departments`, plus 1.
int random_department(Random& random, int departments);

// For each closeness level from 1 (A) down to the rank of the minimum degree of relationship,
// and each department a: the set (bit b) of the departments b whose closeness value with a is
// that level's value.
struct LevelPartners {
  int lowest_level = 0;
  int departments = 0;
  std::array<std::array<std::uint16_t, 16>, 7> partners{};
};
LevelPartners level_partners(const Records& records);

// Fills the placement order (positions 1 to the whole number of departments). The
// random source is re-seeded from `seconds_since_midnight` first, as at the start of every
// layout. `partners` must be level_partners of the records as they are now.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight,
                            const LevelPartners& partners);
// The same, working out the partners first.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight);

}  // namespace kovir
