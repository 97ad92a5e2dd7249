#include "generation/run_rating.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "shell/numbers.h"

namespace kovir {

namespace {
constexpr std::int32_t kNoPlace = -1;

// The number of steps of `step` from `place` until it leaves the places [first, end).
std::int32_t steps_to_leave(std::int32_t place, std::int32_t step, std::int32_t first,
                            std::int32_t end) {
  if (step > 0) {
    const std::int32_t ahead = end - place;  // at least 1
    return step == 1 ? ahead : step == 2 ? (ahead + 1) >> 1 : (ahead + step - 1) / step;
  }
  if (step < 0) {
    const std::int32_t behind = place - first;  // at least 0
    return (step == -1 ? behind : step == -2 ? behind >> 1 : behind / -step) + 1;
  }
  return std::numeric_limits<std::int32_t>::max();
}
}  // namespace

RunRating::RunRating(float grid_columns, float grid_rows, const Table<LayoutCell>& grid) {
  const auto [last_column, last_row] = grid_squares_of(grid_columns, grid_rows);
  if (last_row < 1 || last_column < 1) return;
  const int stride = last_column + 1;
  std::vector<std::int32_t> place_of(static_cast<std::size_t>(last_row + 1) * stride, kNoPlace);
  const auto at = [stride](int row, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) +
           static_cast<std::size_t>(column);
  };
  std::int32_t place = 0;
  for (const SweepStrip& strip : sweep_strips(grid_columns, grid_rows)) {
    Block block;
    block.first = place;
    for (int step = 0; step < last_row; ++step) {
      const int row = strip.downward ? 1 + step : last_row - step;
      for (int column = strip.first_column; column <= strip.last_column; ++column) {
        place_of[at(row, column)] = place++;
      }
    }
    block.end = place;
    blocks_.push_back(block);
  }
  path_squares_ = static_cast<std::size_t>(place);
  // The squares on no strip (columns past the last strip of a fractional grid), row by row.
  Block off_path;
  off_path.first = place;
  for (int row = 1; row <= last_row; ++row) {
    for (int column = 1; column <= last_column; ++column) {
      if (place_of[at(row, column)] == kNoPlace) place_of[at(row, column)] = place++;
    }
  }
  off_path.end = place;
  if (off_path.end > off_path.first) blocks_.push_back(off_path);
  places_ = place;

  kept_.assign(static_cast<std::size_t>(places_), 0);
  block_of_.assign(static_cast<std::size_t>(places_), 0);
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (std::int32_t p = blocks_[b].first; p < blocks_[b].end; ++p) {
      block_of_[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(b);
    }
  }
  for (int row = 1; row <= last_row; ++row) {
    for (int column = 1; column <= last_column; ++column) {
      kept_[static_cast<std::size_t>(place_of[at(row, column)])] = grid(row, column);
    }
  }
  build_ladders(place_of, last_row, last_column, block_of_);
  block_mixed_.assign(blocks_.size(), 0);
  ladder_stamp_.assign(cross_ladders_.size(), 0);
}

void RunRating::build_ladders(const std::vector<std::int32_t>& place_of, int last_row,
                              int last_column, const std::vector<std::uint16_t>& block_of) {
  short_neighbours_.assign(static_cast<std::size_t>(places_), 0);
  const int stride = last_column + 1;
  const auto place = [&](int row, int column) {
    return place_of[static_cast<std::size_t>(row) * static_cast<std::size_t>(stride) +
                    static_cast<std::size_t>(column)];
  };
  std::vector<Ladder> ladders;
  Ladder open;
  const auto close = [&] {
    if (open.rungs > 0) ladders.push_back(open);
    open = Ladder{};
  };
  // Adds the neighbours `here` and `there` to the open ladder if they continue it.
  const auto add = [&](std::int32_t here, std::int32_t there, bool vertical) {
    const std::int32_t span = here > there ? here - there : there - here;
    if (span <= 2) {  // a neighbour one or two places on: found from the run ends alone
      auto& bits = short_neighbours_[static_cast<std::size_t>(std::min(here, there))];
      const unsigned shift = span == 1 ? 0U : 2U;
      bits = static_cast<std::uint8_t>(bits | (vertical ? 3U : 1U) << shift);
      return;
    }
    const auto here_block = block_of[static_cast<std::size_t>(here)];
    const auto there_block = block_of[static_cast<std::size_t>(there)];
    if (open.rungs > 0 && open.vertical == vertical && open.here_block == here_block &&
        open.there_block == there_block) {
      if (open.rungs == 1) {
        open.here_step = here - open.here;
        open.there_step = there - open.there;
        open.rungs = 2;
        return;
      }
      if (here == open.here + open.rungs * open.here_step &&
          there == open.there + open.rungs * open.there_step) {
        ++open.rungs;
        return;
      }
    }
    close();
    open = Ladder{here, there, 0, 0, 1, here_block, there_block, vertical};
  };
  // Side by side: each square and its left neighbour, column pair by column pair.
  for (int column = 2; column <= last_column; ++column) {
    for (int row = 1; row <= last_row; ++row)
      add(place(row, column), place(row, column - 1), false);
    close();
  }
  // One above the other: each square and the one above it, column by column.
  for (int column = 1; column <= last_column; ++column) {
    for (int row = 2; row <= last_row; ++row) add(place(row, column), place(row - 1, column), true);
    close();
  }
  // The ladders inside one block are kept together by block, the others apart.
  std::stable_sort(ladders.begin(), ladders.end(),
                   [](const Ladder& a, const Ladder& b) { return a.here_block < b.here_block; });
  for (const Ladder& ladder : ladders) {
    if (ladder.here_block != ladder.there_block) {
      cross_ladders_.push_back(ladder);
      continue;
    }
    Block& block = blocks_[ladder.here_block];
    if (block.ladders_end == block.ladders_begin) {
      block.ladders_begin = static_cast<std::uint32_t>(inner_ladders_.size());
    }
    inner_ladders_.push_back(ladder);
    block.ladders_end = static_cast<std::uint32_t>(inner_ladders_.size());
  }
  // A ladder between two blocks that follow each other on the line is listed with both; one
  // between blocks further apart is met in every layout.
  std::vector<std::vector<std::uint32_t>> by_block(blocks_.size());
  for (std::size_t k = 0; k < cross_ladders_.size(); ++k) {
    const Ladder& ladder = cross_ladders_[k];
    const Block& here = blocks_[ladder.here_block];
    const Block& there = blocks_[ladder.there_block];
    const auto index = static_cast<std::uint32_t>(k);
    if (here.end == there.first || there.end == here.first) {
      by_block[ladder.here_block].push_back(index);
      by_block[ladder.there_block].push_back(index);
    } else {
      distant_cross_.push_back(index);
    }
  }
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    blocks_[b].cross_begin = static_cast<std::uint32_t>(block_cross_.size());
    block_cross_.insert(block_cross_.end(), by_block[b].begin(), by_block[b].end());
    blocks_[b].cross_end = static_cast<std::uint32_t>(block_cross_.size());
  }
}

void RunRating::keep_tail_from(std::int32_t first_place) {
  tail_from_ = first_place;
  tail_first_.clear();
  tail_value_.clear();
  for (std::int32_t p = first_place; p < places_; ++p) {
    const LayoutCell value = kept_[static_cast<std::size_t>(p)];
    if (tail_value_.empty() || tail_value_.back() != value) {
      tail_first_.push_back(p);
      tail_value_.push_back(value);
    }
  }
}

inline std::uint32_t RunRating::run_at(std::int32_t place) const {
  // A search without branches over the run starts, padded to a power of two with the end of
  // the line: the last run that starts at or before `place`.
  const std::int32_t* first = run_first_.data();
  std::uint32_t run = 0;
  for (std::uint32_t half = search_width_ / 2; half > 0; half /= 2) {
    run += first[run + half] <= place ? half : 0;
  }
  return run;
}

// The run that holds `place`, found by stepping from the run `near`, which is close to it.
inline std::uint32_t RunRating::run_near(std::int32_t place, std::uint32_t near) const {
  const std::int32_t* first = run_first_.data();
  while (first[near] > place) --near;
  while (first[near + 1] <= place) ++near;
  return near;
}

// A ladder between two blocks: both in one run each, one of them, or neither.
inline void RunRating::meet(const Ladder& ladder, std::uint32_t near, MetPairs& horizontal,
                            MetPairs& vertical) const {
  MetPairs& met = ladder.vertical ? vertical : horizontal;
  const bool here_mixed = block_mixed_[ladder.here_block] != 0;
  const bool there_mixed = block_mixed_[ladder.there_block] != 0;
  if (here_mixed && there_mixed) {
    climb(ladder, near, met);
    return;
  }
  if (!here_mixed && !there_mixed) {
    const std::uint32_t here_run = run_near(ladder.here, near);
    const std::uint32_t there_run = run_near(ladder.there, near);
    if (here_run != there_run && run_value_[here_run] != run_value_[there_run]) {
      met.note(run_value_[here_run], run_value_[there_run]);
    }
  } else if (!there_mixed && std::abs(ladder.here_step) <= 2) {
    meet_one_side(ladder.here, ladder.here_step, ladder.rungs, near,
                  run_value_[run_near(ladder.there, near)], met);
  } else if (!here_mixed && std::abs(ladder.there_step) <= 2) {
    meet_one_side(ladder.there, ladder.there_step, ladder.rungs, near,
                  run_value_[run_near(ladder.here, near)], met);
  } else {
    climb(ladder, near, met);
  }
}

// One side of a ladder whose other side lies in one department, `other`: the pairs are `other`
// with every run that holds one of the side's places. Those places are every place (a step of 1)
// or every other place (a step of 2) between the side's ends, so a run holds one of them unless
// it covers a single place of the wrong parity there.
inline void RunRating::meet_one_side(std::int32_t start, std::int32_t step, std::int32_t rungs,
                                     std::uint32_t near, LayoutCell other, MetPairs& met) const {
  const std::int32_t last = start + (rungs - 1) * step;
  const std::int32_t low = std::min(start, last);
  const std::int32_t high = std::max(start, last);
  const bool every_place = step == 1 || step == -1 || rungs == 1;
  const std::int32_t* first = run_first_.data();
  for (std::uint32_t run = run_near(low, near); first[run] <= high; ++run) {
    const std::int32_t from = std::max(first[run], low);
    const std::int32_t to = std::min(first[run + 1] - 1, high);
    if (every_place || to > from || ((from - low) & 1) == 0) {
      if (run_value_[run] != other) met.note(run_value_[run], other);
    }
  }
}

// Walks the ladder from one run change to the next on either side, noting each pair it meets.
void RunRating::climb(const Ladder& ladder, std::uint32_t near, MetPairs& met) const {
  const std::int32_t* first = run_first_.data();
  const LayoutCell* value = run_value_.data();
  std::int32_t here = ladder.here;
  std::int32_t there = ladder.there;
  std::uint32_t here_run = run_near(here, near);
  std::uint32_t there_run = run_near(there, near);
  std::int32_t rungs_left = ladder.rungs;
  while (true) {
    if (value[here_run] != value[there_run]) met.note(value[here_run], value[there_run]);
    const std::int32_t steps =
        std::min(steps_to_leave(here, ladder.here_step, first[here_run], first[here_run + 1]),
                 steps_to_leave(there, ladder.there_step, first[there_run], first[there_run + 1]));
    if (steps >= rungs_left) return;
    rungs_left -= steps;
    here += steps * ladder.here_step;
    there += steps * ladder.there_step;
    while (first[here_run + 1] <= here) ++here_run;
    while (first[here_run] > here) --here_run;
    while (first[there_run + 1] <= there) ++there_run;
    while (first[there_run] > there) --there_run;
  }
}

Rating RunRating::rate(const std::vector<DepartmentRun>& runs,
                       const Table<float>& closeness_value_chart) {
  MetPairs horizontal;
  MetPairs vertical;
  touching_ = {};
  if (places_ == 0) return rating_of(horizontal, vertical, closeness_value_chart);
  run_first_.clear();
  run_value_.clear();
  std::int32_t laid = 0;
  for (const DepartmentRun& run : runs) {
    if (run.squares <= 0) continue;
    run_first_.push_back(laid);
    run_value_.push_back(run.department);
    laid += run.squares;
  }
  if (laid != tail_from_) keep_tail_from(laid);
  run_first_.insert(run_first_.end(), tail_first_.begin(), tail_first_.end());
  run_value_.insert(run_value_.end(), tail_value_.begin(), tail_value_.end());
  run_first_.push_back(places_);
  run_value_.push_back(0);
  // Padding for run_at: the sentinel repeated up to a power of two.
  const std::size_t run_count = run_first_.size() - 1;
  search_width_ = 1;
  while (search_width_ < run_first_.size()) search_width_ *= 2;
  run_first_.resize(search_width_, places_);

  // The neighbours one or two places apart differ only across the start of a run.
  for (std::size_t k = 1; k < run_count; ++k) {
    const std::int32_t start = run_first_[k];
    const LayoutCell here = run_value_[k];
    const LayoutCell before = run_value_[k - 1];
    // The neighbours (start - 1, start), (start - 2, start) and (start - 1, start + 1).
    const unsigned one_before = short_neighbours_[static_cast<std::size_t>(start - 1)];
    if ((one_before & 1U) != 0 && here != before) {
      ((one_before & 2U) != 0 ? vertical : horizontal).note(here, before);
    }
    if ((one_before & 4U) != 0) {
      const LayoutCell after = run_first_[k + 1] > start + 1 ? here : run_value_[k + 1];
      if (after != before) ((one_before & 8U) != 0 ? vertical : horizontal).note(after, before);
    }
    if (start >= 2) {
      const unsigned two_before = short_neighbours_[static_cast<std::size_t>(start - 2)];
      if ((two_before & 4U) != 0) {
        const LayoutCell further = run_first_[k - 1] <= start - 2 ? before : run_value_[k - 2];
        if (further != here) ((two_before & 8U) != 0 ? vertical : horizontal).note(here, further);
      }
    }
  }

  // The blocks in which a run starts: inside one, its ladders may meet more than one run; at its
  // first place, it may meet another department than the block before it. Every other block
  // lies in the run that holds the block before it, so its ladders meet nothing new.
  ++stamp_;
  touched_.clear();
  for (std::size_t k = 1; k < run_count; ++k) {
    const std::int32_t start = run_first_[k];
    const std::uint16_t b = block_of_[static_cast<std::size_t>(start)];
    if (start > blocks_[b].first) block_mixed_[b] = 1;
    touched_.push_back({b, static_cast<std::uint32_t>(k)});
  }
  for (const auto [b, near] : touched_) {
    if (block_mixed_[b] == 1) {
      block_mixed_[b] = 2;  // its inner ladders are climbed once
      for (std::uint32_t k = blocks_[b].ladders_begin; k < blocks_[b].ladders_end; ++k) {
        const Ladder& ladder = inner_ladders_[k];
        climb(ladder, near, ladder.vertical ? vertical : horizontal);
      }
    }
    for (std::uint32_t k = blocks_[b].cross_begin; k < blocks_[b].cross_end; ++k) {
      const std::uint32_t index = block_cross_[k];
      if (ladder_stamp_[index] == stamp_) continue;
      ladder_stamp_[index] = stamp_;
      meet(cross_ladders_[index], near, horizontal, vertical);
    }
  }
  for (const std::uint32_t index : distant_cross_) {
    const Ladder& ladder = cross_ladders_[index];
    meet(ladder, run_at(ladder.here), horizontal, vertical);
  }
  for (const auto [b, near] : touched_) block_mixed_[b] = 0;
  for (std::size_t p = 0; p < touching_.met.size(); ++p) {
    touching_.met[p] = static_cast<std::uint16_t>(horizontal.met[p] | vertical.met[p]);
  }
  return rating_of(horizontal, vertical, closeness_value_chart);
}

}  // namespace kovir
