#pragma once
// The sweep path: vertical strips two unit squares wide, down the first strip, up the next, and
// so on across the plant; within a row of a strip the left square comes first. Departments are
// laid along it in their placement order, each as one run of its unit-square count.

#include <cstdint>
#include <vector>

#include "shell/records.h"

namespace kovir {

struct GridSpot {
  int row = 0;
  int column = 0;
  bool operator==(const GridSpot&) const = default;
};

// Every square of the path in order, for L grid columns and W grid rows. Strips start at the odd
// columns up to L - ((L - 1) mod 2); a strip starting at column L (L odd) is one column wide.
// Rows and columns beyond the floor of a fractional W or L are not on the path.
std::vector<GridSpot> sweep_path(float grid_columns, float grid_rows);

// Writes the departments of the placement order (positions 1 to N) into the grid along the path.
// A department takes its count of squares, at least one (the count is tested after the write);
// the sweep ends as soon as position N is passed, or at the end of the path. Squares not reached
// keep what they held.
void lay_out(const std::vector<float>& placement_order,
             const std::vector<float>& unit_square_counts, float department_count,
             const std::vector<GridSpot>& path, Table<LayoutCell>& grid);

// The sweep path prepared for one grid, for laying layout after layout quickly: its squares as
// segments of consecutive squares in one grid row (the rows of a strip), and a line of the
// departments in path order that is filled run by run and then copied segment by segment.
class SweepPath {
 public:
  SweepPath(const std::vector<GridSpot>& path, int grid_stride);
  std::size_t squares() const { return line_.size(); }
  // Lays the placement order into the grid, exactly as lay_out does.
  void lay(const std::vector<float>& placement_order, const std::vector<float>& unit_square_counts,
           float department_count, Table<LayoutCell>& grid);

 private:
  struct Segment {
    std::int32_t offset;  // of its first square in the grid's row-major cells
    std::int32_t length;
  };
  std::vector<Segment> segments_;
  std::vector<LayoutCell> line_;
};

}  // namespace kovir
