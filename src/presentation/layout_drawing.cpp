#include "presentation/layout_drawing.h"

#include <cassert>

#include "shell/numbers.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kFrameColour = 14;
}  // namespace

PixelBox layout_area(float grid_columns, float grid_rows, float drawing_scale) {
  const float half_width = 2 * grid_columns * drawing_scale;
  const float half_height = 1.5F * grid_rows * drawing_scale;
  return {nearest_index(310 - half_width), nearest_index(185 - half_height),
          nearest_index(310 + half_width), nearest_index(185 + half_height)};
}

void open_layout_area(Machine& m, float grid_columns, float grid_rows, float drawing_scale) {
  const PixelBox area = layout_area(grid_columns, grid_rows, drawing_scale);
  m.page().remove_region();
  m.page().box(area.x1 - 1, area.y1 - 1, area.x2 + 1, area.y2 + 1, kFrameColour);
  [[maybe_unused]] const bool opened = m.page().set_region(area);
  assert(opened && "the parameters screen only lets through plants with a drawing scale of 1 up");
}

void draw_layout(Machine& m, const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                 float drawing_scale) {
  Page& page = m.page();
  const int s = nearest_index(drawing_scale);
  const auto [last_column, last_row] = grid_squares_of(grid_columns, grid_rows);
  for (int i = 1; i <= last_row; ++i) {
    const int y = (i - 1) * s;
    for (int j = 1; j <= last_column; ++j) {
      const int x = (j - 1) * s;
      const int v = grid(i, j);
      page.fill_box(4 * x, 3 * y, 4 * (x + s), 3 * (y + s), v);
      page.box(4 * x, 3 * y, 4 * (x + s), 3 * (y + s), v == 0 ? kFrameColour : 0);
    }
  }
  page.box(0, 0, nearest_index(4 * grid_columns * drawing_scale),
           nearest_index(3 * grid_rows * drawing_scale), kFrameColour);
}

void close_layout_area(Machine& m) {
  m.page().remove_region();
}

void draw_department_legend(Machine& m, int departments,
                            const std::vector<float>& department_areas) {
  Page& page = m.page();
  for (int d = 1; d <= departments; ++d) {
    page.box(1, 14 * d + 27, 80, 14 * d + 41, kFrameColour);
    m.console().set_colour(d);
    m.console().locate(d + 3, 2);
    m.console().write("■");
    m.console().write(" DEP");
    m.console().write_number(static_cast<float>(d));
    m.console().new_line();
    page.box(549, 14 * d + 27, 635, 14 * d + 41, kFrameColour);
    m.console().set_colour(d);
    m.console().locate(d + 3, 70);
    m.console().write("Area");
    m.console().write(number_text(department_areas[static_cast<std::size_t>(d)]));
    m.console().new_line();
    // The text cells painted the boxes' bottom rows: they are drawn again.
    page.line(1, 14 * d + 41, 80, 14 * d + 41, kFrameColour);
    page.line(549, 14 * d + 41, 635, 14 * d + 41, kFrameColour);
  }
}

}  // namespace kovir
