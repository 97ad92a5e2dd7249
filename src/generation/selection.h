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
// The department a number r drawn from the random source gives.
int drawn_department(float r, int departments);

// For each closeness level from 1 (A) down to the rank of the minimum degree of relationship,
// and each department a: the set (bit b) of the departments b whose closeness value with a is
// that level's value.
struct LevelPartners {
  int lowest_level = 0;
  int departments = 0;
  std::array<std::array<std::uint16_t, 16>, 7> partners{};
};
LevelPartners level_partners(const Records& records);

// The choice the levels make for the next position, with the departments in `placed` (bit d for
// department d) placed: the department, the level (1 for A) that found it and the placed
// department it has that level with; all 0 when no level down to the minimum finds one, and the
// department is then drawn at random.
struct LevelChoice {
  int department = 0;
  int level = 0;
  int with_placed = 0;
};
LevelChoice choose_by_level(const LevelPartners& partners, std::uint16_t placed);

// Told of every step of a placement order as the selection takes it, for the worked steps of a
// layout; the selection's results and its draws are the same with or without one.
class SelectionSteps {
 public:
  virtual ~SelectionSteps() = default;
  // A draw at `position`: the number r and the department it gives, which may be placed already
  // (and is then drawn again).
  virtual void drawn(int position, float r, int department, bool placed_already) = 0;
  // A department found by a level.
  virtual void found(int position, const LevelChoice& choice) = 0;
};

// Fills the placement order (positions 1 to the whole number of departments). The
// random source is re-seeded from `seconds_since_midnight` first, as at the start of every
// layout. `partners` must be level_partners of the records as they are now.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight,
                            const LevelPartners& partners);
// The same, telling `steps` of every step.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight,
                            const LevelPartners& partners, SelectionSteps& steps);
// The same, working out the partners first.
void choose_placement_order(Records& records, Random& random, double seconds_since_midnight);

}  // namespace kovir
