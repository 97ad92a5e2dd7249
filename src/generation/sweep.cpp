/*
 * Turns a grid size into an order of squares and lays departments along it. sweep_strips feeds
 * sweep_path, whose result the SweepPath constructor packs into segments once; lay can then run
 * repeatedly on that object, reusing its buffers. Rows and columns count from 1, so a cell's
 * offset is row times stride plus column with nothing subtracted. The grid given to lay must have
 * the stride the object was built with.
 */
#include "generation/sweep.h"

#include <algorithm>
#include <cmath>

#include "shell/numbers.h"

namespace kovir {

std::vector<SweepStrip> sweep_strips(float grid_columns, float grid_rows) {
  std::vector<SweepStrip> strips;
  const GridSquares whole = grid_squares_of(grid_columns, grid_rows);
  // An empty grid leaves here, before the division by grid_columns below.
  if (whole.rows < 1 || whole.columns < 1) return strips;
  const float remainder = std::fmod(nearest_whole(grid_columns - 1), 2.0F);
  const float last_start = grid_columns - remainder;
  bool downward = true;
  for (int start = 1; static_cast<float>(start) <= last_start; start += 2) {
    // A strip gets a second column unless it starts on the last one: 7 / 8 truncates to 0 and
    // gives columns 7 to 8, 7 / 7 gives column 7 alone. With 7.4 columns the min holds the strip
    // at 7.
    const int extra = 1 - static_cast<int>(std::trunc(static_cast<float>(start) / grid_columns));
    strips.push_back({start, std::min(start + extra, whole.columns), downward});
    downward = !downward;
  }
  return strips;
}

std::vector<GridSpot> sweep_path(float grid_columns, float grid_rows) {
  std::vector<GridSpot> path;
  const int last_row = grid_squares_of(grid_columns, grid_rows).rows;
  const std::vector<SweepStrip> strips = sweep_strips(grid_columns, grid_rows);
  for (const SweepStrip& strip : strips) {
    for (int step = 0; step < last_row; ++step) {
      const int row = strip.downward ? 1 + step : last_row - step;
      for (int column = strip.first_column; column <= strip.last_column; ++column) {
        path.push_back({row, column});
      }
    }
  }
  return path;
}

SweepPath::SweepPath(const std::vector<GridSpot>& path, int grid_stride) : line_(path.size()) {
  for (const GridSpot& spot : path) {
    const std::int32_t offset = spot.row * grid_stride + spot.column;
    // Merging goes by offset, not by strip: a turn stays in its row, so with 4 columns the two
    // strips share one segment of 4 there.
    if (!segments_.empty() && segments_.back().offset + segments_.back().length == offset) {
      ++segments_.back().length;
    } else {
      segments_.push_back({offset, 1});
    }
  }
}

void department_runs(const std::vector<float>& placement_order,
                     const std::vector<float>& unit_square_counts, int departments,
                     std::size_t path_squares, std::vector<DepartmentRun>& runs) {
  runs.clear();
  std::size_t laid = 0;
  // Positions count from 1, so placement_order needs departments + 1 entries. The test on laid
  // keeps the subtraction below from wrapping.
  for (int position = 1; position <= departments && laid < path_squares; ++position) {
    const int department = nearest_index(placement_order[static_cast<std::size_t>(position)]);
    const int squares = run_squares(unit_square_counts[static_cast<std::size_t>(department)]);
    // On a path of 10 squares, counts of 6 and 7 give runs of 6 and 4.
    const std::size_t run =
        std::min<std::size_t>(static_cast<std::size_t>(squares), path_squares - laid);
    runs.push_back({static_cast<LayoutCell>(department), static_cast<std::int32_t>(run)});
    laid += run;
  }
}

void SweepPath::lay(const std::vector<float>& placement_order,
                    const std::vector<float>& unit_square_counts, int departments,
                    Table<LayoutCell>& grid) {
  // Squares after the last run are not laid and keep what the grid holds.
  department_runs(placement_order, unit_square_counts, departments, line_.size(), runs_);
  std::size_t laid = 0;
  for (const DepartmentRun& run : runs_) {
    std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(laid), run.squares, run.department);
    laid += static_cast<std::size_t>(run.squares);
  }
  LayoutCell* cells = grid.data();
  std::size_t at = 0;
  for (const Segment& segment : segments_) {
    // Beyond laid, line_ may still hold departments of an earlier call; this break and the min
    // below keep them out of the grid.
    if (at >= laid) break;
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(segment.length), laid - at);
    LayoutCell* to = cells + segment.offset;
    const LayoutCell* from = line_.data() + at;
    if (length == 2) {  // a row of a two-square strip: most of the path
      to[0] = from[0];
      to[1] = from[1];
    } else {
      std::copy_n(from, length, to);
    }
    at += length;
  }
}

void lay_out(const std::vector<float>& placement_order,
             const std::vector<float>& unit_square_counts, int departments,
             const std::vector<GridSpot>& path, Table<LayoutCell>& grid) {
  SweepPath(path, grid.columns()).lay(placement_order, unit_square_counts, departments, grid);
}

}  // namespace kovir
