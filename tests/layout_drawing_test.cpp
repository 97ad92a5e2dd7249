#include "presentation/layout_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/numbers.h"
#include "support/problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::Problem;
using testing::ReplaySession;

TEST(LayoutArea, CornersAndTheirRounding) {
  const struct {
    float columns, rows, scale;
    PixelBox area;
  } cases[] = {
      {10, 10, 10, {110, 35, 510, 335}},
      {40, 10, 2, {150, 155, 470, 215}},
      {60, 25, 1, {190, 148, 430, 222}},
      {25, 25, 3, {160, 72, 460, 298}},   // rows × scale = 75: 3 × 75 + 1 pixel rows
      {11, 11, 7, {156, 70, 464, 300}},   // rows × scale = 77: 3 × 77 - 1 pixel rows
      {118, 100, 1, {74, 35, 546, 335}},  // the largest
  };
  for (const auto& c : cases) {
    const PixelBox a = layout_area(c.columns, c.rows, c.scale);
    EXPECT_EQ(a.x1, c.area.x1) << c.columns;
    EXPECT_EQ(a.y1, c.area.y1) << c.columns;
    EXPECT_EQ(a.x2, c.area.x2) << c.columns;
    EXPECT_EQ(a.y2, c.area.y2) << c.columns;
  }
}

// Draws the problem's grid as the layout screens do, on a page with background colour 0.
struct Drawn {
  ReplaySession session;
  explicit Drawn(Records& r)
      : session("", [&r](Machine& m) {
          open_layout_area(m, r.grid_columns, r.grid_rows, r.drawing_scale);
          draw_layout(m, r.layout_grid, r.grid_columns, r.grid_rows, r.drawing_scale);
          close_layout_area(m);
          draw_department_legend(m, r.departments(), r.department_areas);
        }) {}
  int at(int x, int y) const { return session.page().pixel(x, y); }
};

TEST(LayoutDrawing, SquaresRingsHollowSquaresAndFrame) {
  Problem p(3, 3, 2);
  p.records.drawing_scale = 10;  // squares of 40 x 30 pixels; area (250, 155)-(370, 215)
  p.records.layout_grid(1, 1) = 0;
  p.records.layout_grid(1, 2) = 2;
  p.records.layout_grid(1, 3) = 2;
  p.records.layout_grid(2, 1) = 0;
  p.records.layout_grid(2, 2) = 0;
  p.records.layout_grid(2, 3) = 3;
  Drawn d(p.records);
  EXPECT_EQ(d.at(249, 154), 14);  // the border one pixel outside the area
  EXPECT_EQ(d.at(371, 216), 14);
  EXPECT_EQ(d.at(270, 170), 0);   // inside an unused square: background
  EXPECT_EQ(d.at(250, 170), 14);  // its left edge is the yellow frame
  EXPECT_EQ(d.at(270, 155), 14);  // its top edge
  EXPECT_EQ(d.at(290, 170), 0);   // its right edge, shared with department 2, is colour 0
  EXPECT_EQ(d.at(310, 170), 2);   // a department square is solid in its colour
  EXPECT_EQ(d.at(330, 165), 0);   // ringed in colour 0 between squares of department 2
  EXPECT_EQ(d.at(270, 185), 14);  // the bottom edge of the unused (1,1) is yellow: (2,1) unused
  EXPECT_EQ(d.at(350, 200), 3);
  EXPECT_EQ(d.at(370, 200), 14);  // the frame on the right
  EXPECT_EQ(d.at(310, 215), 14);  // and at the bottom
}

TEST(LayoutDrawing, AnOddRowsTimesScaleIsOneRowShorterAndClipsTheFrame) {
  Problem p(2, 11, 11);
  p.records.drawing_scale = 7;  // rows × scale = 77: area rows 70 to 300, drawing 231 rows tall
  Drawn d(p.records);
  EXPECT_EQ(d.at(200, 301), 14);  // the border one row further down closes the rectangle
  EXPECT_EQ(d.at(200, 300), 0);   // the frame's bottom row falls outside the area: not drawn
  EXPECT_EQ(d.at(200, 280), 14);  // the top edge of the last row of squares
}

// The layout drawn the plain way into a copy of the page's pixels: square after square, row by
// row, a filled box in the square's colour ringed in colour 14 (an unused square) or 0, then the
// frame round the unrounded grid, pixel by pixel and clipped to the layout area.
std::vector<std::uint8_t> drawn_square_by_square(std::vector<std::uint8_t> pixels,
                                                 const Records& r) {
  const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
  const auto put = [&](int x, int y, int colour) {
    x += area.x1;
    y += area.y1;
    if (x < area.x1 || x > area.x2 || y < area.y1 || y > area.y2) return;
    pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>(colour);
  };
  const auto fill = [&](int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) put(x, y, colour);
    }
  };
  const auto ring = [&](int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; ++x) {
      put(x, y1, colour);
      put(x, y2, colour);
    }
    for (int y = y1; y <= y2; ++y) {
      put(x1, y, colour);
      put(x2, y, colour);
    }
  };
  const int s = nearest_index(r.drawing_scale);
  const auto [columns, rows] = r.grid_squares();
  for (int i = 1; i <= rows; ++i) {
    for (int j = 1; j <= columns; ++j) {
      const int x = (j - 1) * s;
      const int y = (i - 1) * s;
      const int v = r.layout_grid(i, j);
      fill(4 * x, 3 * y, 4 * (x + s), 3 * (y + s), std::min(v, 15));
      ring(4 * x, 3 * y, 4 * (x + s), 3 * (y + s), v == 0 ? 14 : 0);
    }
  }
  ring(0, 0, nearest_index(4 * r.grid_columns * r.drawing_scale),
       nearest_index(3 * r.grid_rows * r.drawing_scale), 14);
  return pixels;
}

// A random problem's grid: all over the place, or in blocks as the sweep lays departments (each
// row the one above with a few squares changed), now and then a cell above 15; and cells in the
// grid's rows and columns past its whole squares, which are not drawn.
void fill_grid(Records& r, std::mt19937& random, bool blocks) {
  const int n = r.departments();
  const auto cell = [&]() {
    if (random() % 50 == 0) return LayoutCell{200};
    return static_cast<LayoutCell>(random() % static_cast<unsigned>(n + 1));
  };
  Table<LayoutCell>& g = r.layout_grid;
  for (int i = 1; i <= g.last_row(); ++i) {
    for (int j = 1; j <= g.last_column(); ++j) {
      g(i, j) = blocks && i > 1 ? g(i - 1, j) : cell();
    }
    if (!blocks || i == 1) continue;
    const int changes = static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k)
      g(i, 1 + static_cast<int>(random() % g.last_column())) = cell();
  }
}

struct Shape {
  int departments;
  float columns;
  float rows;
  float scale;
};

// Random shapes of every kind: 2 to 15 departments, 1 to 118 columns by 1 to 100 rows, whole
// or with a fraction of a square, at every scale that keeps them within 118 by 100 units; and
// the edge cases among them.
std::vector<Shape> random_shapes(std::mt19937& random) {
  std::vector<Shape> shapes = {
      {15, 118, 100, 1}, {2, 1, 1, 1},   {3, 1, 100, 1},        {3, 118, 1, 1},
      {4, 25, 25, 3},    {4, 11, 11, 7}, {5, 10.5F, 6.25F, 11}, {15, 117.6F, 99.5F, 1},
  };
  for (int k = 0; k < 72; ++k) {
    const int departments = 2 + k % 14;
    const bool fraction = random() % 2 == 0;
    const auto part = [&]() {
      return fraction ? static_cast<float>(1 + random() % 99) / 100.0F : 0.0F;
    };
    const float columns = static_cast<float>(1 + random() % (fraction ? 117 : 118)) + part();
    const float rows = static_cast<float>(1 + random() % (fraction ? 99 : 100)) + part();
    const int largest = static_cast<int>(std::min(118 / columns, 100 / rows));
    const int scale = 1 + static_cast<int>(random() % static_cast<unsigned>(largest));
    shapes.push_back({departments, columns, rows, static_cast<float>(scale)});
  }
  return shapes;
}

TEST(LayoutDrawing, EveryPixelAsDrawnSquareBySquare) {
  std::mt19937 random(19);
  int k = 0;
  for (const Shape& shape : random_shapes(random)) {
    Problem p(shape.departments, shape.columns, shape.rows);
    Records& r = p.records;
    r.drawing_scale = shape.scale;
    fill_grid(r, random, k % 2 == 0);
    // Now and then the area just cleared, as a shown layout finds it, else random pixels.
    const bool cleared = k++ % 3 == 1;
    std::vector<std::uint8_t> expected;
    ReplaySession session("", [&](Machine& m) {
      open_layout_area(m, r.grid_columns, r.grid_rows, r.drawing_scale);
      // What the area showed before: the drawing leaves alone what it does not cover.
      const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
      for (int y = 0; y <= area.y2 - area.y1; ++y) {
        for (int x = 0; x <= area.x2 - area.x1; ++x) {
          m.page().point(x, y, static_cast<int>(random() % 16));
        }
      }
      if (cleared) m.clear_screen();
      expected = drawn_square_by_square(m.page().pixels(), r);
      draw_layout(m, r.layout_grid, r.grid_columns, r.grid_rows, r.drawing_scale);
    });
    const std::vector<std::uint8_t>& drawn = session.page().pixels();
    ASSERT_EQ(drawn.size(), expected.size());
    const auto [differ, _] = std::mismatch(drawn.begin(), drawn.end(), expected.begin());
    const auto at = differ - drawn.begin();
    EXPECT_EQ(differ, drawn.end())
        << shape.columns << " x " << shape.rows << " at scale " << shape.scale << " with "
        << shape.departments << " departments" << (cleared ? ", cleared" : "") << ": pixel ("
        << at % 640 << ", " << at / 640 << ") is " << static_cast<int>(*differ) << ", not "
        << static_cast<int>(expected[static_cast<std::size_t>(at)]);
  }
}

TEST(LayoutDrawing, TheDepartmentLegend) {
  Problem p(15, 10, 10);
  p.records.drawing_scale = 10;
  for (int d = 1; d <= 15; ++d) p.records.department_areas[d] = 100.0F * static_cast<float>(d);
  p.records.department_areas[3] = 12.5F;
  p.records.department_areas[4] = 123456;    // 7 characters: ends in column 80
  p.records.department_areas[15] = 1234567;  // 8 characters: moves to the next row
  Drawn d(p.records);
  testing::ScreenReader screen = d.session.screen();
  EXPECT_EQ(screen.text(4, 2, 8), "■ DEP 1 ");
  EXPECT_EQ(screen.glyph_colour(4, 2), 1);
  EXPECT_EQ(screen.text(18, 2, 9), "■ DEP 15 ");
  EXPECT_EQ(screen.text(4, 70, 8), "Area 100");
  EXPECT_EQ(screen.text(6, 70, 9), "Area 12.5");
  EXPECT_EQ(screen.text(7, 70, 11), "Area 123456");
  EXPECT_EQ(screen.text(18, 70, 4), "Area");
  EXPECT_EQ(screen.text(19, 1, 8), " 1234567");
  EXPECT_EQ(screen.glyph_colour(6, 71), 3);
  for (const auto& [x, y] :
       {std::pair{1, 41}, {80, 55}, {549, 41}, {635, 251}, {40, 55}, {600, 251}}) {
    EXPECT_EQ(d.at(x, y), 14) << x << "," << y;  // box edges, bottoms drawn again
  }
}

// A shown layout redraws the legend only where the layout area and its border drew over it: the
// page, the text colour and the cursor end as a whole drawing of the legend leaves them, for
// random shapes and areas (an area of eight characters moves on to the next row), and for a box
// drawn over that reaches into the texts; so too the same legend drawn again a second time.
TEST(LayoutDrawing, TheLegendDrawnAgainWhereTheLayoutDrewOverIt) {
  std::mt19937 random(30);
  const float kAreas[] = {100, 12.5F, 123456, 1234567, 0.25F, 1e8F};
  int k = 0;
  for (const Shape& shape : random_shapes(random)) {
    Problem p(shape.departments, shape.columns, shape.rows);
    Records& r = p.records;
    r.drawing_scale = shape.scale;
    fill_grid(r, random, k % 2 == 0);
    for (int d = 1; d <= shape.departments; ++d) {
      r.department_areas[static_cast<std::size_t>(d)] = kAreas[random() % std::size(kAreas)];
    }
    const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
    const PixelBox bordered{area.x1 - 1, area.y1 - 1, area.x2 + 1, area.y2 + 1};
    // Now and then a box drawn over that reaches into the texts, its edges anywhere in a cell.
    const auto anywhere = [&](int size) {
      return static_cast<int>(random() % static_cast<unsigned>(size));
    };
    const int x = anywhere(600);
    const int y = anywhere(300);
    const PixelBox reaching_texts{x, y, x + anywhere(640 - x), y + anywhere(350 - y)};
    const PixelBox over = k % 3 == 2 ? reaching_texts : bordered;
    ++k;
    struct Ended {
      std::vector<std::uint8_t> pixels;
      int row = 0;
      int column = 0;
      int colour = 0;
    };
    const auto shown = [&](bool again) {
      Ended ended;
      ReplaySession session("", [&](Machine& m) {
        draw_department_legend(m, r.departments(), r.department_areas);
        if (over.x1 == bordered.x1 && over.y1 == bordered.y1) {
          open_layout_area(m, r.grid_columns, r.grid_rows, r.drawing_scale);
          m.clear_screen();
          draw_layout(m, r.layout_grid, r.grid_columns, r.grid_rows, r.drawing_scale);
          close_layout_area(m);
        } else {
          m.page().fill_box(over.x1, over.y1, over.x2, over.y2, 5);
          for (int px = over.x1; px <= over.x2; px += 7) m.page().point(px, over.y1 + px % 5, 12);
        }
        m.console().set_colour(9);
        m.console().locate(1, 1);
        // Now and then the same legend drawn again a second time, drawn over once more between,
        // by the steps the first time worked out; the whole drawing after the same drawing over.
        const bool twice = k % 2 == 1;
        const auto over_again = [&] {
          m.page().fill_box(over.x1, over.y1, over.x2, over.y2, 6);
          m.console().set_colour(9);
          m.console().locate(1, 1);
        };
        if (again && twice) {
          DepartmentLegend legend(r.departments(), r.department_areas);
          legend.redraw(m, over);
          over_again();
          legend.redraw(m, over);
        } else if (again) {
          redraw_department_legend(m, r.departments(), r.department_areas, over);
        } else {
          if (twice) over_again();
          draw_department_legend(m, r.departments(), r.department_areas);
        }
        ended = {m.page().pixels(), m.console().row(), m.console().column(), m.console().colour()};
      });
      return ended;
    };
    const Ended whole = shown(false);
    const Ended again = shown(true);
    const std::string what = std::to_string(shape.columns) + " x " + std::to_string(shape.rows) +
                             " at scale " + std::to_string(shape.scale);
    const auto [differ, _] =
        std::mismatch(again.pixels.begin(), again.pixels.end(), whole.pixels.begin());
    const auto at = differ - again.pixels.begin();
    EXPECT_EQ(differ, again.pixels.end())
        << what << ", drawn over from (" << over.x1 << ", " << over.y1 << ") to (" << over.x2
        << ", " << over.y2 << "): pixel (" << at % 640 << ", " << at / 640 << ") differs";
    EXPECT_EQ(again.row, whole.row) << what;
    EXPECT_EQ(again.column, whole.column) << what;
    EXPECT_EQ(again.colour, whole.colour) << what;
  }
}

}  // namespace
}  // namespace kovir
