#include "presentation/generation_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "presentation/layout_drawing.h"
#include "shell/screen_text.h"
#include "support/problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::Problem;
using testing::ReplaySession;

TEST(DrawingScale, TheRuleAndItsFallback) {
  const struct {
    float side, length, columns, rows, scale;
  } cases[] = {
      {10, 100, 10, 10, 10}, {10, 400, 40, 10, 2},    {10, 600, 60, 10, 1},
      {10, 60, 6, 6, 16},    {10, 1190, 119, 1, 0},   {10, 1100, 110, 101, 0},
      {10, 2000, 200, 1, 0}, {10, 1180, 118, 100, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawing_scale_for(c.side, c.length, c.columns, c.rows), c.scale) << c.length;
  }
}

TEST(GenerationScreens, TheHeaderDuringItsPause) {
  Problem p(3, 10, 6);
  p.records.unit_square_side = 10;
  p.records.plant_length = 100;
  ReplaySession s("", [&p](Machine& m) {
    GenerationScreens screens(m, p.records);
    screens.prepare();
    screens.header(12, 2);
  });
  EXPECT_EQ(s.text(1, 1, 11), "Layout 12 B");
  EXPECT_EQ(s.text(1, 22, 35), " G E N E R A T I N G   L A Y O U T ");
  EXPECT_EQ(s.text(1, 58, 10), "          ");
  EXPECT_EQ(p.records.drawing_scale, 10);
  EXPECT_DOUBLE_EQ(s.backend().elapsed_s(), 2.0);  // the two one-second pauses
}

// The header as plain writes: the name, 42 blanks and a line end, the title from column 22 over
// them, the area opened again and cleared, the pause.
void plain_header(Machine& m, const Records& r, int layout, int iteration) {
  m.set_colours(kLayoutScreenText, kLayoutScreenBackground);
  m.console().locate(1, 1);
  m.console().write("Layout");
  m.console().write_number(static_cast<float>(layout));
  m.console().write(std::string(1, static_cast<char>(64 + iteration)));
  m.console().write_line(std::string(42, ' '));
  write_line_at(m, 1, 22, " G E N E R A T I N G   L A Y O U T ");
  open_layout_area(m, r.grid_columns, r.grid_rows, r.drawing_scale);
  m.clear_screen();
  m.pause_s(1.0);
}

// Headers one after the other, with layouts shown and the iteration notices between them, and
// numbers of one digit to the exponent form: every page, and where the text goes on, as the
// plain writes leave them.
TEST(GenerationScreens, EveryHeaderLeavesThePageAsWrittenPlainly) {
  const struct {
    int layout, iteration;
  } headers[] = {{1, 1},   {2, 1}, {9, 1},      {10, 1}, {11, 1},       {99, 1},
                 {100, 2}, {1, 2}, {123456, 2}, {1, 3},  {12345678, 3}, {2, 3}};
  const auto run = [&](bool plain) {
    Problem p(4, 10, 6);
    p.squares({10, 10, 20, 20});
    Records& r = p.records;
    r.unit_square_side = 10;
    r.plant_length = 100;
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 10; ++j) r.layout_grid(i, j) = static_cast<LayoutCell>(1 + (i + j) % 4);
    }
    const Table<LayoutCell> grid = r.layout_grid;
    std::vector<std::vector<std::uint8_t>> pages;
    ReplaySession s("{Enter}{Enter}", [&](Machine& m) {
      GenerationScreens screens(m, r);
      screens.prepare();
      int k = 0;
      for (const auto& h : headers) {
        if (plain) {
          plain_header(m, r, h.layout, h.iteration);
        } else {
          screens.header(h.layout, h.iteration);
        }
        m.console().write("*");  // where the text goes on
        pages.push_back(m.page().pixels());
        if (k == 3 || k == 9) screens.show(h.layout, h.iteration, k == 3 ? 128 : 12345678, grid);
        // Whatever the row shows before the widest header, which blanks it to column 63.
        if (k == 9) write_at(m, 1, 40, std::string(41, '#'));
        if (k % 4 == 1) screens.iteration_done(h.iteration, 64);
        ++k;
      }
    });
    return pages;
  };
  const std::vector<std::vector<std::uint8_t>> plain = run(true);
  const std::vector<std::vector<std::uint8_t>> headers_drawn = run(false);
  ASSERT_EQ(plain.size(), std::size(headers));
  ASSERT_EQ(headers_drawn.size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) {
    EXPECT_TRUE(headers_drawn[k] == plain[k]) << "header " << headers[k].layout;
  }
}

// Layouts shown one after another on plants of many shapes, some wide enough for the legend and
// the key boxes to reach over the layout area's border, with iteration notices between them:
// after every header, whose pause shows it, the border stands whole, as drawing it all again
// would leave it.
TEST(GenerationScreens, TheBorderStandsWholeAtEveryHeader) {
  const struct {
    int departments;
    float columns, rows;
  } shapes[] = {{15, 118, 100}, {12, 112, 20}, {9, 56, 50}, {15, 37, 33}, {4, 10, 6}, {3, 118, 1}};
  const float areas[] = {78000, 88000, 12.5F, 4.5e9F, 7, 123456792};
  std::mt19937 random(44);
  for (const auto& shape : shapes) {
    Problem p(shape.departments, shape.columns, shape.rows);
    Records& r = p.records;
    for (int d = 1; d <= shape.departments; ++d) {
      r.department_areas[static_cast<std::size_t>(d)] = areas[random() % std::size(areas)];
    }
    int headers = 0;
    std::string enters;
    for (int k = 0; k < 9; ++k) enters += "{Enter}";
    ReplaySession s(enters, [&](Machine& m) {
      GenerationScreens screens(m, r);
      screens.prepare();
      const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
      for (int k = 1; k <= 9; ++k) {
        screens.header(k, 1 + (k - 1) / 3);
        Page again = m.page();
        again.remove_region();
        again.box(area.x1 - 1, area.y1 - 1, area.x2 + 1, area.y2 + 1, 14);
        const auto [differ, _] = std::mismatch(m.page().pixels().begin(), m.page().pixels().end(),
                                               again.pixels().begin());
        const auto at = differ - m.page().pixels().begin();
        EXPECT_EQ(differ, m.page().pixels().end())
            << shape.columns << " x " << shape.rows << ", header " << k << ": pixel (" << at % 640
            << ", " << at / 640 << ") differs";
        ++headers;
        for (int i = 1; i <= r.grid_squares().rows; ++i) {
          for (int j = 1; j <= r.grid_squares().columns; ++j) {
            r.layout_grid(i, j) =
                static_cast<LayoutCell>(random() % static_cast<unsigned>(shape.departments + 1));
          }
        }
        if (k % 2 == 1)
          screens.show(k, 1 + (k - 1) / 3, static_cast<float>(k) * 1000, r.layout_grid);
        if (k % 3 == 0) screens.iteration_done(k / 3, static_cast<float>(k) * -1.234567e-3F);
      }
    });
    EXPECT_EQ(headers, 9) << shape.columns << " x " << shape.rows;
  }
}

}  // namespace
}  // namespace kovir
