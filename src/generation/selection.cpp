/*
 * Builds a placement order: a random first department, then partners found by closeness level,
 * with more random draws where no level finds one. level_partners turns the closeness chart into
 * bit sets once, so choose_by_level can search with bit operations while choose_order keeps the
 * placed departments as one such set. The choose_placement_order overloads end in choose_order,
 * which re-seeds the random source before its first draw.
 */
#include "generation/selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "shell/numbers.h"

namespace kovir {

namespace {
// Departments are bits 1 to 15 of a 16-bit set, with bit 0 left unused, so a department 16 would
// fall outside both the set and the partner arrays.
constexpr int kMaxDepartments = 15;
}  // namespace

int drawn_department(float r, int departments) {
  const int drawn = loop_last(r * static_cast<float>(departments)) + 1;
  // r < 1, so only rounding could reach past the last.
  return drawn > departments ? departments : drawn;
}

int random_department(Random& random, int departments) {
  return drawn_department(random.next(), departments);
}

LevelPartners level_partners(const Records& r) {
  LevelPartners levels;
  levels.departments = std::min(r.departments(), kMaxDepartments);
  // Level 0 has no partners, so a rank of 0 skips the level loops and leaves every position to a
  // random draw.
  levels.lowest_level = std::clamp(nearest_index(r.minimum_degree_rank), 0, 6);
  const int n = levels.departments;
  for (int level = 1; level <= levels.lowest_level; ++level) {
    const float wanted = r.closeness_value_table[static_cast<std::size_t>(level)];
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) {
        // The floats are compared exactly, without a tolerance. A department that lands in its own
        // set does no harm, because choose_by_level masks out the placed ones.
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

LevelChoice choose_by_level(const LevelPartners& levels, std::uint16_t placed) {
  // Levels from A down, placed departments a in increasing order, and for each a the lowest
  // unplaced b: the first hit is the choice.
  for (int level = 1; level <= levels.lowest_level; ++level) {
    const auto& at_level = levels.partners[static_cast<std::size_t>(level)];
    for (unsigned rest = placed; rest != 0; rest &= rest - 1) {
      const int a = std::countr_zero(rest);
      // With 2 and 3 placed (bits 12) and 3 and 5 the partners of department 2 (bits 40), 40 & ~12
      // leaves 32, so department 5 is chosen.
      const unsigned candidates =
          at_level[static_cast<std::size_t>(a)] & ~static_cast<unsigned>(placed);
      if (candidates != 0) return {std::countr_zero(candidates), level, a};
    }
  }
  return {};
}

namespace {
// Steps told to no one: the plain selection compiles to what it was before steps could be told.
struct NoSteps {
  void drawn(int /*position*/, float /*r*/, int /*department*/, bool /*placed_already*/) {}
  void found(int /*position*/, const LevelChoice& /*choice*/) {}
};

template <typename Steps>
void choose_order(Records& r, Random& random, double seconds_since_midnight,
                  const LevelPartners& levels, Steps& steps) {
  random.seed_from_clock(seconds_since_midnight);
  const int n = levels.departments;
  std::uint16_t placed = 0;
  const auto place = [&](int position, int d) {
    r.placement_order[static_cast<std::size_t>(position)] = static_cast<float>(d);
    placed |= static_cast<std::uint16_t>(1U << d);
  };
  const auto is_placed = [&](int d) { return (placed >> d & 1U) != 0; };
  const auto draw = [&](int position) {
    const float drawn_r = random.next();
    const int drawn = drawn_department(drawn_r, r.departments());
    steps.drawn(position, drawn_r, drawn, is_placed(drawn));
    return drawn;
  };

  place(1, draw(1));
  for (int position = 2; position <= n; ++position) {
    const LevelChoice choice = choose_by_level(levels, placed);
    int chosen = choice.department;
    if (chosen != 0) steps.found(position, choice);
    // A draw of a placed department is discarded but still uses up a random number, so picking
    // directly among the unplaced would shift the draws that follow.
    while (chosen == 0) {
      const int drawn = draw(position);
      if (!is_placed(drawn)) chosen = drawn;
    }
    place(position, chosen);
  }
}
}  // namespace

void choose_placement_order(Records& r, Random& random, double seconds_since_midnight,
                            const LevelPartners& levels) {
  NoSteps none;
  choose_order(r, random, seconds_since_midnight, levels, none);
}

void choose_placement_order(Records& r, Random& random, double seconds_since_midnight,
                            const LevelPartners& levels, SelectionSteps& steps) {
  choose_order(r, random, seconds_since_midnight, levels, steps);
}

}  // namespace kovir
