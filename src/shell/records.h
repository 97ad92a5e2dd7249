#pragma once
// Every program-wide value of a run in one struct. At start-up and at the restart from the
// parameters screen the whole struct is reset: numbers 0, texts empty, no array allocated.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/numbers.h"
#include "shell/table.h"

namespace kovir {

// A department number in a layout grid square: 1 to 15, or 0 for an unused square.
using LayoutCell = std::uint8_t;

// Closeness codes in rank order 1 to 6, with their values.
inline constexpr std::array<char, 7> kClosenessLetters = {' ', 'A', 'E', 'I', 'O', 'U', 'X'};
inline constexpr std::array<float, 7> kClosenessValues = {0, 64, 16, 4, 1, 0, -1024};

// The rank (1 for A to 6 for X) of a reply that is exactly one closeness letter, else 0.
inline int closeness_rank(std::string_view reply) {
  if (reply.size() != 1) return 0;
  for (int k = 1; k <= 6; ++k) {
    if (reply[0] == kClosenessLetters[k]) return k;
  }
  return 0;
}

// The whole departments of a department count: a fraction adds no department.
inline int whole_departments(float department_count) {
  return loop_last(department_count);
}

// The unit squares of a layout grid that its loops run over: rows 1 to `rows`, columns 1 to
// `columns`.
struct GridSquares {
  int columns = 0;
  int rows = 0;
};
// The whole squares of a grid of `grid_columns` by `grid_rows`, the plant's length and width
// over the side: a fraction of a unit square is on no column or row.
inline GridSquares grid_squares_of(float grid_columns, float grid_rows) {
  return {loop_last(grid_columns), loop_last(grid_rows)};
}

// The largest grid the layout screens can draw: at drawing scale 1 a unit square is one drawing
// unit, and the layout area holds 118 across and 100 down. The parameters screen refuses a larger
// grid, and the drawing scale is rounded down where rounding to the nearest would pass them.
inline constexpr int kMaxGridColumns = 118;
inline constexpr int kMaxGridRows = 100;

struct Records {
  // Plant and run parameters.
  float plant_length = 0;
  float plant_width = 0;
  float department_count = 0;  // 2 to 15 (a fraction is accepted and adds no department)
  float unit_square_side = 0;
  float grid_columns = 0;  // plant length / side, unrounded
  float grid_rows = 0;     // plant width / side, unrounded
  float minimum_degree_rank = 0;
  float layouts_per_iteration = 0;
  std::array<float, 4> rating_thresholds{};      // 0: the minimum entered; 1 to 3: best after each
  std::array<float, 7> closeness_value_table{};  // indices 1 to 6 in rank order

  // Departments, indices 0 to the department count rounded to the nearest whole number.
  std::vector<float> department_areas;
  std::vector<float> unit_square_counts;
  std::vector<float> placement_order;

  // Relations chart, 0 to that same number in both dimensions.
  Table<std::string> closeness_letter_chart;  // pair a < b at (a - 1, b - 2)
  Table<float> closeness_value_chart;         // symmetric, diagonal 0, row and column 0 stay 0

  // Layouts, rows 0 to `grid_rows` and columns 0 to `grid_columns`, each rounded to the nearest
  // whole number.
  Table<LayoutCell> layout_grid;
  Table<LayoutCell> best_layout;

  // Scores.
  float total_closeness_rating = 0;
  float best_rating = 0;
  float printed_rating = 0;

  // Presentation.
  float drawing_scale = 0;

  // The whole counts the loops run to, worked out from the values above.
  int departments() const { return whole_departments(department_count); }
  GridSquares grid_squares() const { return grid_squares_of(grid_columns, grid_rows); }

  void reset() { *this = Records{}; }
};

}  // namespace kovir
