/*
 * Builds the order in which departments are placed, working on bit sets. The closeness chart is
 * first turned into partner masks, one per level and department; the order then grows by
 * intersecting those masks with the departments still unplaced. The masks depend on the records
 * alone, so a caller can reuse them across layouts while the chart, value table and minimum degree
 * stay unchanged.
 */
#include "generation/selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "shell/numbers.h"

namespace kovir {

namespace {
// Departments 1 to 15 take bits 1 to 15 of a 16-bit mask; bit 0 stays clear.
constexpr int kMaxDepartments = 15;
}  // namespace

int random_department(Random& random, int departments) {
  const int drawn = loop_last(random.next() * static_cast<float>(departments)) + 1;
  // r < 1, so only rounding could reach past the last.
  return drawn > departments ? departments : drawn;
}

LevelPartners level_partners(const Records& r) {
  LevelPartners levels;
  levels.departments = std::min(r.departments(), kMaxDepartments);
  // The clamp keeps the level inside the seven rows of `partners`; at 0 no level is searched, so
  // every department is drawn at random.
  levels.lowest_level = std::clamp(nearest_index(r.minimum_degree_rank), 0, 6);
  const int n = levels.departments;
  for (int level = 1; level <= levels.lowest_level; ++level) {
    const float wanted = r.closeness_value_table[static_cast<std::size_t>(level)];
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) {
        // Exact equality, so two levels of equal value get the same partners and the higher level
        // finds them first.
        if (r.closeness_value_chart(a, b) == wanted) {
          levels.partners[static_cast<std::size_t>(level)][static_cast<std::size_t>(a)] |=
              static_cast<std::uint16_t>(1U << b);
        }
      }
    }
  }
  return levels;
}

void choose_placement_order(Records& r, Random& random, double seconds_since_midnight) {
  choose_placement_order(r, random, seconds_since_midnight, level_partners(r));
}

void choose_placement_order(Records& r, Random& random, double seconds_since_midnight,
                            const LevelPartners& levels) {
  random.seed_from_clock(seconds_since_midnight);
  const int n = levels.departments;
  std::uint16_t placed = 0;
  const auto place = [&](int position, int d) {
    r.placement_order[static_cast<std::size_t>(position)] = static_cast<float>(d);
    placed |= static_cast<std::uint16_t>(1U << d);
  };
  const auto is_placed = [&](int d) { return (placed >> d & 1U) != 0; };

  place(1, random_department(random, r.departments()));
  for (int position = 2; position <= n; ++position) {
    int chosen = 0;
    // Levels from A down, placed departments a in increasing order, and for each a the lowest
    // unplaced b: the first hit is the choice.
    for (int level = 1; level <= levels.lowest_level && chosen == 0; ++level) {
      const auto& at_level = levels.partners[static_cast<std::size_t>(level)];
      // With 2 and 5 placed, 2 is tried first; if its partners are 5 and 7, 5 is masked out and 7
      // is chosen.
      for (unsigned rest = placed; rest != 0; rest &= rest - 1) {
        const unsigned candidates = at_level[static_cast<std::size_t>(std::countr_zero(rest))] &
                                    ~static_cast<unsigned>(placed);
        if (candidates != 0) {
          chosen = std::countr_zero(candidates);
          break;
        }
      }
    }
    // Draws that hit a placed department are repeated, so the number of draws varies.
    while (chosen == 0) {
      const int drawn = random_department(random, r.departments());
      if (!is_placed(drawn)) chosen = drawn;
    }
    place(position, chosen);
  }
}

}  // namespace kovir
