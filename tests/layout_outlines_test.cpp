// The outlines of a layout's departments as the run book draws them: made from their corners,
// they are the same text, byte for byte, as the outlines traced square by square.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/book/layout_svg.h"
#include "generation/sweep.h"

namespace kovir {
namespace {

// A grid drawn as text, a row a line: '.' is an unused square, A department 1, B 2 and so on.
Table<LayoutCell> drawn(const std::vector<std::string>& rows) {
  Table<LayoutCell> grid(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      grid(static_cast<int>(i) + 1, static_cast<int>(j) + 1) =
          static_cast<LayoutCell>(rows[i][j] == '.' ? 0 : rows[i][j] - 'A' + 1);
    }
  }
  return grid;
}

GridSquares squares_of(const Table<LayoutCell>& grid) {
  return {grid.last_column(), grid.last_row()};
}

void expect_as_traced_square_by_square(const Table<LayoutCell>& grid, GridSquares squares,
                                       int departments, const std::string& what) {
  EXPECT_EQ(department_outlines(grid, squares, departments),
            outlines_by_squares(grid, squares, departments))
      << what << ", " << squares.columns << " x " << squares.rows << ", departments 0 to "
      << departments;
}

TEST(LayoutOutlines, SmallShapesRunRoundTheirDepartmentFromTheirFirstCorner) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> outlines;  // departments 0, 1, 2
  };
  const Case cases[] = {
      {"one square", {"A"}, {"", "M0 0h1v1h-1z", ""}},
      {"one square among unused ones",
       {"...", ".A.", "..."},
       {"M0 0h3v3h-3zM1 1v1h1v-1z", "M1 1h1v1h-1z", ""}},
      {"an L", {"A.", "AA"}, {"M1 0h1v1h-1z", "M0 0h1v1h1v1h-2z", ""}},
      {"an L the other way", {".A", "AA"}, {"M0 0h1v1h-1z", "M1 0h1v2h-2v-1h1z", ""}},
      {"a department in two parts", {"A.A"}, {"M1 0h1v1h-1z", "M0 0h1v1h-1zM2 0h1v1h-1z", ""}},
      {"a ring round a hole",
       {"AAA", "A.A", "AAA"},
       {"M1 1h1v1h-1z", "M0 0h3v3h-3zM1 1v1h1v-1z", ""}},
      {"an island in a hole",
       {"AAAAA", "A...A", "A.B.A", "A...A", "AAAAA"},
       {"M1 1h3v3h-3zM2 2v1h1v-1z", "M0 0h5v5h-5zM1 1v3h3v-3z", "M2 2h1v1h-1z"}},
      {"strips a step apart",
       {"AAB", "AAB", "ABB"},
       {"", "M0 0h2v2h-1v1h-1z", "M2 0h1v3h-2v-1h1z"}},
      {"a column", {"A", "B", "A"}, {"", "M0 0h1v1h-1zM0 2h1v1h-1z", "M0 1h1v1h-1z"}},
      // Squares that meet at a corner only: as the square-by-square tracing goes round them.
      {"squares meeting at a corner",
       {"A.", ".A"},
       {"M1 0h1v1h-1zM0 1h1v1h-1z", "M0 0h1v1h-1zM1 1h1v1h-1z", ""}},
  };
  for (const Case& c : cases) {
    const Table<LayoutCell> grid = drawn(c.rows);
    EXPECT_EQ(department_outlines(grid, squares_of(grid), 2), c.outlines) << c.what;
    expect_as_traced_square_by_square(grid, squares_of(grid), 15, c.what);
  }
}

TEST(LayoutOutlines, OnlyTheWholeSquaresAndTheDepartmentsAskedFor) {
  const Table<LayoutCell> grid = drawn({"ABC", "ABC", "CCC"});
  // The top left two by two of the grid; its third row and column are no part of it.
  EXPECT_EQ(department_outlines(grid, {2, 2}, 2),
            (std::vector<std::string>{"", "M0 0h1v2h-1z", "M1 0h1v2h-1z"}));
  EXPECT_EQ(department_outlines(grid, squares_of(grid), 0), std::vector<std::string>{""});
  EXPECT_EQ(department_outlines(grid, squares_of(grid), 40).size(), 16U);
  EXPECT_TRUE(department_outlines(grid, squares_of(grid), -1).empty());
  for (const GridSquares none : {GridSquares{0, 3}, GridSquares{3, 0}, GridSquares{0, 0}}) {
    EXPECT_EQ(department_outlines(grid, none, 3), std::vector<std::string>(4))
        << none.columns << " x " << none.rows;
  }
}

// Random grids of every kind the corners must get right, each within a larger table, with the
// outlines of one grid made right after another's of another size.
TEST(LayoutOutlines, AreThoseTracedSquareBySquareForRandomGrids) {
  std::mt19937 gen(11);
  const auto below = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  for (int k = 0; k < 1500; ++k) {
    const int columns = 1 + below(k % 25 == 0 ? 130 : 24);
    const int rows = 1 + below(k % 25 == 0 ? 110 : 18);
    const int departments = 1 + below(15);
    Table<LayoutCell> grid(rows + below(3), columns + below(3));
    const auto paint = [&](int top, int left, int bottom, int right, LayoutCell d) {
      for (int i = top; i <= bottom; ++i) {
        for (int j = left; j <= right; ++j) grid(i, j) = d;
      }
    };
    std::string what;
    switch (k % 5) {
      case 0: {
        what = "scattered squares";  // many meet at a corner only
        for (int i = 1; i <= grid.last_row(); ++i) {
          for (int j = 1; j <= grid.last_column(); ++j)
            grid(i, j) = static_cast<LayoutCell>(below(departments + 1));
        }
        break;
      }
      case 1:
      case 2: {
        what = "rectangles over each other";  // L shapes, holes, parts cut off
        for (int r = below(12); r >= 0; --r) {
          const int top = 1 + below(rows);
          const int left = 1 + below(columns);
          paint(top, left, top + below(rows - top + 1), left + below(columns - left + 1),
                static_cast<LayoutCell>(below(departments + 1)));
        }
        break;
      }
      case 3: {
        what = "a layout as the sweep lays it";
        std::vector<float> order(static_cast<std::size_t>(departments) + 1, 0);
        std::vector<float> counts(order.size(), 0);
        for (int d = 1; d <= departments; ++d) {
          order[static_cast<std::size_t>(d)] = static_cast<float>(d);
          counts[static_cast<std::size_t>(d)] =
              static_cast<float>(1 + below(rows * columns / 4 + 2));
        }
        lay_out(order, counts, departments,
                sweep_path(static_cast<float>(columns), static_cast<float>(rows)), grid);
        break;
      }
      default: {
        what = "departments above the last among rectangles";
        for (int r = below(8); r >= 0; --r) {
          const int top = 1 + below(rows);
          const int left = 1 + below(columns);
          paint(top, left, top + below(rows - top + 1), left + below(columns - left + 1),
                static_cast<LayoutCell>(r == 0 ? 16 + below(240) : below(departments + 1)));
        }
        break;
      }
    }
    expect_as_traced_square_by_square(grid, {columns, rows}, k % 7 == 0 ? below(16) : 15, what);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kovir
