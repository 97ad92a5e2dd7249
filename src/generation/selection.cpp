#include "generation/selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "shell/numbers.h"

namespace kovir {

namespace {
constexpr int kMaxDepartments = 15;
}  // namespace

int random_department(Random& random, float department_count) {
  const int whole = loop_last(department_count);
  const int drawn = loop_last(random.next() * static_cast<float>(whole)) + 1;
  return drawn > whole ? whole : drawn;  // r < 1, so only rounding could reach past the last
}

void choose_placement_order(Records& r, Random& random, double seconds_since_midnight) {
  random.seed_from_clock(seconds_since_midnight);
  const int n = std::min(loop_last(r.department_count), kMaxDepartments);
  const int lowest_level = std::clamp(nearest_index(r.minimum_degree_rank), 0, 6);
  // For each level and department a: the departments b whose value with a is that level's.
  std::array<std::array<std::uint16_t, kMaxDepartments + 1>, 7> at_level{};
  for (int level = 1; level <= lowest_level; ++level) {
    const float wanted = r.closeness_value_table[static_cast<std::size_t>(level)];
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) {
        if (r.closeness_value_chart(a, b) == wanted) {
          at_level[level][a] |= static_cast<std::uint16_t>(1U << b);
        }
      }
    }
  }
  std::uint16_t placed = 0;
  const auto place = [&](int position, int d) {
    r.placement_order[static_cast<std::size_t>(position)] = static_cast<float>(d);
    r.placed_marks[static_cast<std::size_t>(d)] = "*";
    placed |= static_cast<std::uint16_t>(1U << d);
  };
  const auto is_placed = [&](int d) { return (placed >> d & 1U) != 0; };

  place(1, random_department(random, r.department_count));
  for (int position = 2; position <= n; ++position) {
    int chosen = 0;
    // Levels from A down, placed departments a in increasing order, and for each a the lowest
    // unplaced b: the first hit is the choice.
    for (int level = 1; level <= lowest_level && chosen == 0; ++level) {
      for (int a = 1; a <= n; ++a) {
        if (!is_placed(a)) continue;
        const unsigned candidates = at_level[level][a] & ~static_cast<unsigned>(placed);
        if (candidates != 0) {
          chosen = std::countr_zero(candidates);
          break;
        }
      }
    }
    while (chosen == 0) {
      const int drawn = random_department(random, r.department_count);
      if (!is_placed(drawn)) chosen = drawn;
    }
    place(position, chosen);
  }
}

}  // namespace kovir
