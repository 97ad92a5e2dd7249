/*
 * Works out a path that winds down and up the grid in strips, and lays departments along it.
 * sweep_strips gives the columns, sweep_path their squares, and SweepPath condenses those into
 * ladders of evenly spaced rows. To lay a layout, department_runs cuts the placement order to the
 * path, then lay_line fills line_ in path order and copies it ladder by ladder into the cells. The
 * ladders are set at construction, but line_ and runs_ are overwritten by each lay, so two threads
 * must not share one SweepPath.
 */
#include "generation/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shell/numbers.h"

namespace kovir {

std::vector<SweepStrip> sweep_strips(float grid_columns, float grid_rows) {
  std::vector<SweepStrip> strips;
  const GridSquares whole = grid_squares_of(grid_columns, grid_rows);
  if (whole.rows < 1 || whole.columns < 1) return strips;
  const float remainder = std::fmod(nearest_whole(grid_columns - 1), 2.0F);
  // Both 7 and 8 columns give a last start of 7: the remainder is 0 for 7 and 1 for 8.
  const float last_start = grid_columns - remainder;
  bool downward = true;
  for (int start = 1; static_cast<float>(start) <= last_start; start += 2) {
    // The quotient reaches 1 only when the strip starts at the last column: start 7 of 7 columns
    // gives 0 extra, start 7 of 8 gives 1. With 7.3 columns the extra is 1 too, and the minimum
    // cuts column 8 back to 7.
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

void SweepPath::add_square(std::vector<Segment>& segments, std::int32_t offset) {
  // Offsets 11, 12, 21 become the segments (11, length 2) and (21, length 1); the path order is
  // kept because only the last segment can grow.
  if (!segments.empty() && segments.back().offset + segments.back().length == offset) {
    ++segments.back().length;
  } else {
    segments.push_back({offset, 1});
  }
}

SweepPath::SweepPath(const std::vector<GridSpot>& path, int grid_stride) : line_(path.size()) {
  std::vector<Segment> segments;
  for (const GridSpot& spot : path) add_square(segments, spot.row * grid_stride + spot.column);
  group(segments);
}

SweepPath::SweepPath(const std::vector<std::int32_t>& offsets) : line_(offsets.size()) {
  std::vector<Segment> segments;
  for (const std::int32_t offset : offsets) add_square(segments, offset);
  group(segments);
}

// Segments of one length, each a fixed step on from the one before, are the rows of a ladder.
void SweepPath::group(const std::vector<Segment>& segments) {
  for (const Segment& segment : segments) {
    if (!ladders_.empty() && ladders_.back().width == segment.length) {
      Ladder& last = ladders_.back();
      // A ladder of one row has no step yet, so the next segment of the same width sets it,
      // whatever the distance. With a stride of 10, rows at 11, 21, 31 make a ladder of step 10;
      // an upward strip at 33, 23, 13 then misses the expected 41 and starts its own, with step
      // -10.
      if (last.rows == 1) {
        last.step = segment.offset - last.offset;
        last.rows = 2;
        continue;
      }
      if (segment.offset == last.offset + last.rows * last.step) {
        ++last.rows;
        continue;
      }
    }
    ladders_.push_back({segment.offset, 0, 1, segment.length});
  }
}

void department_runs(const std::vector<float>& placement_order,
                     const std::vector<float>& unit_square_counts, int departments,
                     std::size_t path_squares, std::vector<DepartmentRun>& runs) {
  runs.clear();
  std::size_t laid = 0;
  for (int position = 1; position <= departments && laid < path_squares; ++position) {
    const int department = nearest_index(placement_order[static_cast<std::size_t>(position)]);
    const int squares = run_squares(unit_square_counts[static_cast<std::size_t>(department)]);
    // The last run is cut to what is left: on a path of 10 squares, counts of 6 and 7 give runs of
    // 6 and 4. This keeps the fill in lay_line inside line_.
    const std::size_t run =
        std::min<std::size_t>(static_cast<std::size_t>(squares), path_squares - laid);
    runs.push_back({static_cast<LayoutCell>(department), static_cast<std::int32_t>(run)});
    laid += run;
  }
}

void SweepPath::lay(const std::vector<float>& placement_order,
                    const std::vector<float>& unit_square_counts, int departments,
                    Table<LayoutCell>& grid) {
  lay_line(placement_order, unit_square_counts, departments, grid.data(), nullptr);
}

std::size_t SweepPath::lay(const std::vector<float>& placement_order,
                           const std::vector<float>& unit_square_counts, int departments,
                           LayoutCell* cells, const std::array<LayoutCell, 256>& shown) {
  return lay_line(placement_order, unit_square_counts, departments, cells, &shown);
}

std::size_t SweepPath::lay_line(const std::vector<float>& placement_order,
                                const std::vector<float>& unit_square_counts, int departments,
                                LayoutCell* cells, const std::array<LayoutCell, 256>* shown) {
  // Squares after the last run are not laid and keep what the cells hold.
  department_runs(placement_order, unit_square_counts, departments, line_.size(), runs_);
  std::size_t laid = 0;
  for (const DepartmentRun& run : runs_) {
    const LayoutCell value = shown != nullptr ? (*shown)[run.department] : run.department;
    std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(laid), run.squares, value);
    laid += static_cast<std::size_t>(run.squares);
  }
  std::size_t at = 0;
  for (const Ladder& ladder : ladders_) {
    // Beyond `laid` the line still holds departments of an earlier layout, which must not reach
    // the cells.
    if (at >= laid) break;
    const auto width = static_cast<std::size_t>(ladder.width);
    // With 11 squares laid and ladders of 5 rows by 2, the first ladder takes 10; the second takes
    // 1, which is no whole row and is left to the final copy.
    const std::size_t take = std::min(static_cast<std::size_t>(ladder.rows) * width, laid - at);
    const std::size_t rows = take / width;
    LayoutCell* to = cells + ladder.offset;
    const LayoutCell* from = line_.data() + at;
    // The step is read once: the cells written could otherwise be the ladder's own.
    const std::ptrdiff_t step = ladder.step;
    // Copying 2 bytes moves two squares only while a LayoutCell is one byte.
    if (width == 2) {  // the rows of a two-square strip: most of the path
      for (std::size_t r = 0; r < rows; ++r, to += step, from += 2) std::memcpy(to, from, 2);
    } else {
      for (std::size_t r = 0; r < rows; ++r, to += step, from += width) {
        std::copy_n(from, width, to);
      }
    }
    std::copy_n(from, take - rows * width, to);  // the part of a row where the squares end
    at += take;
  }
  return laid;
}

void lay_out(const std::vector<float>& placement_order,
             const std::vector<float>& unit_square_counts, int departments,
             const std::vector<GridSpot>& path, Table<LayoutCell>& grid) {
  // The ladders are built anew on each call, so for many layouts on one grid it is cheaper to keep
  // a SweepPath.
  SweepPath(path, grid.columns()).lay(placement_order, unit_square_counts, departments, grid);
}

}  // namespace kovir
