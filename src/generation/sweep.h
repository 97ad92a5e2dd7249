#pragma once
// The sweep path: vertical strips two unit squares wide, down the first strip, up the next, and
// so on across the plant; within a row of a strip the left square comes first. Departments are
// laid along it in their placement order, each as one run of its unit-square count.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "shell/records.h"

namespace kovir {

struct GridSpot {
  int row = 0;
  int column = 0;
  bool operator==(const GridSpot&) const = default;
};

// One strip of the path: its columns, and whether it is swept from the first row down.
struct SweepStrip {
  int first_column = 0;
  int last_column = 0;
  bool downward = true;
};

// The strips in path order. They start at the odd columns up to the largest odd number not above
// `grid_columns` (the remainder of `grid_columns` - 1, rounded, by 2 is taken off); a strip that
// starts at the last column of an odd `grid_columns` is one column wide. Columns beyond the floor
// of a fractional `grid_columns` belong to no strip, and a column past the last strip start of a
// fractional `grid_columns` may belong to none either.
std::vector<SweepStrip> sweep_strips(float grid_columns, float grid_rows);

// Every square of the path in order: the strips, each through rows 1 to the floor of
// `grid_rows` in its direction. Rows beyond the floor of a fractional `grid_rows` are not on it.
std::vector<GridSpot> sweep_path(float grid_columns, float grid_rows);

// Writes the departments of the placement order (positions 1 to `departments`) into the
// grid along the path. A department takes its count of squares, at least one (the count is
// tested after the write); the sweep ends as soon as the last position is passed, or at the end
// of the path. Squares not reached keep what they held.
void lay_out(const std::vector<float>& placement_order,
             const std::vector<float>& unit_square_counts, int departments,
             const std::vector<GridSpot>& path, Table<LayoutCell>& grid);

// The squares of a department's run along the path, whole: square by square its count is tested
// after each write, so it takes its count of squares and at least one.
inline int run_squares(float unit_square_count) {
  return std::max(loop_last(unit_square_count), 1);
}

// The squares a placement order lays, department by department: a department's run is its count
// of squares and at least one, cut short where the path ends. Positions after the end of the path
// lay nothing and have no run.
struct DepartmentRun {
  LayoutCell department = 0;
  std::int32_t squares = 0;
};
void department_runs(const std::vector<float>& placement_order,
                     const std::vector<float>& unit_square_counts, int departments,
                     std::size_t path_squares, std::vector<DepartmentRun>& runs);

// The sweep path prepared for one grid, for laying a layout into it quickly: its squares as
// ladders of rows (the rows of a strip, each of its squares consecutive, the rows a fixed step
// apart), and a line of the departments in path order that is filled run by run and then copied
// ladder by ladder.
class SweepPath {
 public:
  SweepPath(const std::vector<GridSpot>& path, int grid_stride);
  // For cells anywhere: the offset of each square of the path, in path order.
  explicit SweepPath(const std::vector<std::int32_t>& offsets);
  std::size_t squares() const { return line_.size(); }
  // Lays the placement order into the grid, exactly as lay_out does.
  void lay(const std::vector<float>& placement_order, const std::vector<float>& unit_square_counts,
           int departments, Table<LayoutCell>& grid);
  // The same into the cells that the offsets point into, each department written as
  // `shown[department]`. Returns the number of squares laid, from the first on.
  std::size_t lay(const std::vector<float>& placement_order,
                  const std::vector<float>& unit_square_counts, int departments, LayoutCell* cells,
                  const std::array<LayoutCell, 256>& shown);

 private:
  struct Ladder {
    std::int32_t offset;  // of the first square of its first row
    std::int32_t step;    // from a row to the next
    std::int32_t rows;
    std::int32_t width;  // the squares of a row
  };
  struct Segment {  // squares consecutive in the cells, along the path
    std::int32_t offset;
    std::int32_t length;
  };
  static void add_square(std::vector<Segment>& segments, std::int32_t offset);
  void group(const std::vector<Segment>& segments);
  std::size_t lay_line(const std::vector<float>& placement_order,
                       const std::vector<float>& unit_square_counts, int departments,
                       LayoutCell* cells, const std::array<LayoutCell, 256>* shown);
  std::vector<Ladder> ladders_;
  std::vector<LayoutCell> line_;
  std::vector<DepartmentRun> runs_;
};

}  // namespace kovir
