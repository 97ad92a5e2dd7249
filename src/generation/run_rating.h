#pragma once
// The total closeness rating of a layout from the runs of its departments along the sweep path,
// without laying it into the grid: exactly the rating that rate_layout gives the laid grid.
//
// Every square of the grid gets a place in one line: the squares of the path in path order, then
// the squares on no strip, row by row. A layout is then a few runs of one department each along
// that line, followed by the squares no layout reaches, which keep what the grid held. The
// squares that are neighbours in the grid pair up into ladders: neighbours in consecutive rows of
// two columns (or of two rows in one column) whose places in the line move by fixed steps. A
// ladder meets a new pair only where one of its two sides crosses from one run into the next, so
// a layout is rated by stepping from run end to run end, and only in the strips where a run ends.

#include <cstdint>
#include <vector>

#include "generation/rating.h"
#include "generation/sweep.h"
#include "shell/records.h"

namespace kovir {

class RunRating {
 public:
  // Prepares the ladders for a grid of `grid_columns` by `grid_rows` unit squares. The squares
  // that no layout lays keep what `grid` holds now, and are rated with that.
  RunRating(float grid_columns, float grid_rows, const Table<LayoutCell>& grid);

  // The number of squares on the sweep path.
  std::size_t path_squares() const { return path_squares_; }

  // The rating of the layout whose departments lie along the path in `runs` (from
  // department_runs), as rate_layout rates it once laid into the grid.
  Rating rate(const std::vector<DepartmentRun>& runs, const Table<float>& closeness_value_chart);
  // The pairs of departments that share a side anywhere in the grid of the layout rated last,
  // side by side or one above the other (a square no layout reaches counts with what it holds).
  const MetPairs& touching() const { return touching_; }

 private:
  struct Block {  // a strip of the path, or the squares on no strip: places [first, end)
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::uint32_t ladders_begin = 0;  // its ladders inside it, in `inner_ladders_`
    std::uint32_t ladders_end = 0;
    std::uint32_t cross_begin = 0;  // the ladders to its neighbour blocks, in `block_cross_`
    std::uint32_t cross_end = 0;
  };
  struct Ladder {  // the neighbours (here + i * here_step, there + i * there_step), i < rungs
    std::int32_t here = 0;
    std::int32_t there = 0;
    std::int32_t here_step = 0;
    std::int32_t there_step = 0;
    std::int32_t rungs = 0;
    std::uint16_t here_block = 0;
    std::uint16_t there_block = 0;
    bool vertical = false;
  };

  void build_ladders(const std::vector<std::int32_t>& place_of, int last_row, int last_column,
                     const std::vector<std::uint16_t>& block_of);
  void keep_tail_from(std::int32_t first_place);
  // `near` is the number of a run close to the places of the ladder.
  void climb(const Ladder& ladder, std::uint32_t near, MetPairs& met) const;
  void meet(const Ladder& ladder, std::uint32_t near, MetPairs& horizontal,
            MetPairs& vertical) const;
  void meet_one_side(std::int32_t start, std::int32_t step, std::int32_t rungs, std::uint32_t near,
                     LayoutCell other, MetPairs& met) const;
  std::uint32_t run_at(std::int32_t place) const;
  std::uint32_t run_near(std::int32_t place, std::uint32_t near) const;

  std::size_t path_squares_ = 0;
  std::int32_t places_ = 0;
  std::vector<LayoutCell> kept_;  // what every place held when the run began
  // For each place: bit 0 when it has a neighbour one place on, bit 1 when that neighbour is
  // above or below it; bits 2 and 3 the same for a neighbour two places on.
  std::vector<std::uint8_t> short_neighbours_;
  std::vector<Block> blocks_;
  std::vector<Ladder> inner_ladders_;         // both sides in one block, grouped by block
  std::vector<Ladder> cross_ladders_;         // the two sides in different blocks
  std::vector<std::uint32_t> block_cross_;    // cross ladders by block, both blocks listing one
  std::vector<std::uint32_t> distant_cross_;  // cross ladders between blocks further apart
  std::vector<std::uint16_t> block_of_;       // the block of every place
  // The runs of the places no layout reaches, from `tail_from_` on.
  std::int32_t tail_from_ = -1;
  std::vector<std::int32_t> tail_first_;
  std::vector<LayoutCell> tail_value_;
  // The runs of the current layout: run k holds places run_first_[k] to run_first_[k + 1] - 1.
  std::vector<std::int32_t> run_first_;
  std::vector<LayoutCell> run_value_;
  std::uint32_t search_width_ = 1;
  // Per layout: the blocks a run starts in, which of them a run starts inside of, and which
  // cross ladders have been met already (those stamped with this layout's number).
  struct Touched {
    std::uint16_t block;
    std::uint32_t run;  // the run that starts in it
  };
  std::vector<Touched> touched_;
  std::vector<std::uint8_t> block_mixed_;
  std::vector<std::uint32_t> ladder_stamp_;
  std::uint32_t stamp_ = 0;
  MetPairs touching_;
};

}  // namespace kovir
