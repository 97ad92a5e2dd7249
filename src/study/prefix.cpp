/*
 * Keeps a stack of departments laid along the sweep path, with the value of the touching pairs,
 * and bounds what the rest can add. The constructor works out neighbour tables once, so that
 * laying a run need look only at places bordering earlier ones. Each step carries the running sum
 * and the touch sets forward from the step below, which lets a pop restore the former state by
 * dropping the top. Departments index 16-bit sets and 16-entry arrays, so their numbers must stay
 * below 16.
 */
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
  // The table runs one row and one column past the path on every side, all -1 at first, so the
  // four neighbour lookups below stay in range at the grid's edge and find no place there.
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
  const auto past = static_cast<std::int32_t>(place_count_);
  // `past` exceeds every place index, so a place with no earlier neighbour fails each later test
  // against a run's first place.
  earliest_.assign(place_count_, past);
  block_earliest_.assign((place_count_ + kBlock - 1) / kBlock, past);
  for (std::size_t k = 0; k < place_count_; ++k) {
    for (const std::int32_t q : earlier_[k]) {
      if (q >= 0) earliest_[k] = std::min(earliest_[k], q);
    }
    std::int32_t& block = block_earliest_[k / kBlock];
    block = std::min(block, earliest_[k]);
  }
  furthest_over_.push_back(furthest_);
  for (std::size_t span = 2; span <= place_count_; span *= 2) {
    const std::vector<std::int32_t>& half = furthest_over_.back();
    std::vector<std::int32_t> over(place_count_ - span + 1);
    // The furthest over `span` places is the larger of its two halves: for a span of 4 from place
    // 3, the spans of 2 from 3 and from 5. It is filled before the push_back, which may move the
    // vectors and leave `half` dangling.
    for (std::size_t k = 0; k < over.size(); ++k) over[k] = std::max(half[k], half[k + span / 2]);
    furthest_over_.push_back(std::move(over));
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

// Two spans of the largest power of two that fits cover the range, and their overlap does no harm
// to a maximum. For [5, 11) the length is 6, so k = 2 and the spans are places 5 to 8 and 7 to 10.
// An empty range would make k negative, hence the caller's check.
std::int32_t Prefix::furthest_of(std::int32_t first, std::int32_t end) const {
  const auto length = static_cast<std::uint32_t>(end - first);
  const int k = static_cast<int>(std::bit_width(length)) - 1;
  const std::vector<std::int32_t>& over = furthest_over_[static_cast<std::size_t>(k)];
  return std::max(over[static_cast<std::size_t>(first)],
                  over[static_cast<std::size_t>(end - (std::int32_t{1} << k))]);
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
  step.reach = step.end > step.first ? furthest_of(step.first, step.end) : -1;
  std::fill(owner_.begin() + step.first, owner_.begin() + step.end,
            static_cast<std::uint8_t>(department));
  // The places next to one laid before, in path order, each with its neighbours in order: the
  // pairs are met, and their values added, in the order of the square-by-square walk.
  const auto d = static_cast<std::size_t>(department);
  const auto meet = [&](std::int32_t q) {
    for (const std::int32_t p : earlier_[static_cast<std::size_t>(q)]) {
      if (p < 0 || p >= step.first) continue;
      const std::size_t other = owner_[static_cast<std::size_t>(p)];
      // Two runs may share many edges, but the pair counts once; the touch bits are set both ways
      // so that either department finds it.
      if ((step.touch[d] >> other & 1U) != 0) continue;
      step.touch[d] = static_cast<std::uint16_t>(step.touch[d] | 1U << other);
      step.touch[other] = static_cast<std::uint16_t>(step.touch[other] | 1U << d);
      step.sum += layouts_.value(department, static_cast<int>(other));
    }
  };
  for (std::int32_t q = step.first; q < step.end;) {
    const std::size_t block = static_cast<std::size_t>(q) / kBlock;
    const auto block_end = std::min(step.end, static_cast<std::int32_t>((block + 1) * kBlock));
    // A block's least value also covers places outside this run, so a block that passes still
    // needs the test of each place. A run over [40, 100) is taken as 40 to 63, 64 to 95 and 96 to
    // 99.
    if (block_earliest_[block] < step.first) {
      for (; q < block_end; ++q) {
        if (earliest_[static_cast<std::size_t>(q)] < step.first) meet(q);
      }
    }
    q = block_end;
  }
  placed_set_ = static_cast<std::uint16_t>(placed_set_ | 1U << department);
  steps_.push_back(step);
}

// Owners of the places given up stay in owner_: only places before a run's first are read, and the
// next push overwrites from there. There must be a step to take off.
void Prefix::pop() {
  const Step& step = steps_.back();
  placed_set_ = static_cast<std::uint16_t>(placed_set_ & ~(1U << step.department));
  laid_ = static_cast<std::size_t>(step.first);
  steps_.pop_back();
}

float Prefix::most_to_come() const {
  if (path_full()) return 0;
  const int n = layouts_.departments();
  // Bits 1 to n: for n = 3, (2 << 3) - 1 is 15, and dropping bit 0 leaves 14.
  const unsigned all = ((2U << n) - 1) & ~1U;
  const unsigned unplaced = all & ~static_cast<unsigned>(placed_set_);
  unsigned open = 0;  // laid departments next to a square still to be laid
  for (const Step& s : steps_) {
    // A department whose furthest neighbouring place is already laid can meet nobody new, so its
    // values leave the bound.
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
