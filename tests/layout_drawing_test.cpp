#include "presentation/layout_drawing.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kovir
