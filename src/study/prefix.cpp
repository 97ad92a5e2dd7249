#include "study/prefix.h"

#include <algorithm>
#include <bit>

namespace kovir::study {

Prefix::Prefix(Layouts& layouts)
    : layouts_(layouts),
      place_count_(layouts.path_squares()),
      earlier_(place_count_),
      furthest_(place_count_, -1),
      owner_(place_count_, 0) {
  const std::vector<GridSpot>& path = layouts.path();
  int rows = 0;
  int columns = 0;
  for (const GridSpot& s : path) {
    rows = std::max(rows, s.row);
    columns = std::max(columns, s.column);
  }
  Table<std::int32_t> place(rows + 1, columns + 1);
  for (int r = 0; r <= rows + 1; ++r) {
    for (int c = 0; c <= columns + 1; ++c) place(r, c) = -1;
  }
  for (std::size_t k = 0; k < path.size(); ++k) {
    place(path[k].row, path[k].column) = static_cast<std::int32_t>(k);
  }
  for (std::size_t k = 0; k < path.size(); ++k) {
    const GridSpot s = path[k];
    const std::array<std::int32_t, 4> around = {
        place(s.row - 1, s.column), place(s.row + 1, s.column), place(s.row, s.column - 1),
        place(s.row, s.column + 1)};
    auto& before = earlier_[k];
    before.fill(-1);
    int count = 0;
    for (const std::int32_t q : around) {
      if (q >= 0 && q < static_cast<std::int32_t>(k)) before[static_cast<std::size_t>(count++)] = q;
      furthest_[k] = std::max(furthest_[k], q);
    }
  }
  const int n = layouts.departments();
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      if (a != b && layouts.value(a, b) > 0) {
        positive_[static_cast<std::size_t>(a)] |= static_cast<std::uint16_t>(1U << b);
      }
    }
  }
  steps_.reserve(static_cast<std::size_t>(n));
}

void Prefix::push(int department) {
  Step step;
  if (!steps_.empty()) {
    step.sum = steps_.back().sum;
    step.touch = steps_.back().touch;
  }
  step.department = department;
  step.first = static_cast<std::int32_t>(laid_);
  const auto squares = static_cast<std::size_t>(layouts_.squares_of(department));
  laid_ = std::min(laid_ + squares, place_count_);
  step.end = static_cast<std::int32_t>(laid_);
  step.reach = -1;
  const auto d = static_cast<std::size_t>(department);
  for (std::int32_t q = step.first; q < step.end; ++q) {
    owner_[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(department);
    step.reach = std::max(step.reach, furthest_[static_cast<std::size_t>(q)]);
    for (const std::int32_t p : earlier_[static_cast<std::size_t>(q)]) {
      if (p < 0 || p >= step.first) continue;
      const std::size_t other = owner_[static_cast<std::size_t>(p)];
      if ((step.touch[d] >> other & 1U) != 0) continue;
      step.touch[d] = static_cast<std::uint16_t>(step.touch[d] | 1U << other);
      step.touch[other] = static_cast<std::uint16_t>(step.touch[other] | 1U << d);
      step.sum += layouts_.value(department, static_cast<int>(other));
    }
  }
  placed_set_ = static_cast<std::uint16_t>(placed_set_ | 1U << department);
  steps_.push_back(step);
}

void Prefix::pop() {
  const Step& step = steps_.back();
  placed_set_ = static_cast<std::uint16_t>(placed_set_ & ~(1U << step.department));
  laid_ = static_cast<std::size_t>(step.first);
  steps_.pop_back();
}

float Prefix::most_to_come() const {
  if (path_full()) return 0;
  const int n = layouts_.departments();
  const unsigned all = ((2U << n) - 1) & ~1U;
  const unsigned unplaced = all & ~static_cast<unsigned>(placed_set_);
  unsigned open = 0;  // laid departments next to a square still to be laid
  for (const Step& s : steps_) {
    if (s.reach >= static_cast<std::int32_t>(laid_)) open |= 1U << s.department;
  }
  float most = 0;
  for (unsigned rest = unplaced; rest != 0; rest &= rest - 1) {
    const int u = std::countr_zero(rest);
    // Each pair of two unplaced departments once: the partner above u.
    const unsigned partners =
        positive_[static_cast<std::size_t>(u)] & ((unplaced & ~((2U << u) - 1)) | open);
    for (unsigned p = partners; p != 0; p &= p - 1) most += layouts_.value(u, std::countr_zero(p));
  }
  return most;
}

}  // namespace kovir::study
