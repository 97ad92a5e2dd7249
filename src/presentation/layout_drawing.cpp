#include "presentation/layout_drawing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/column_rule.h"
#include "shell/cp437.h"
#include "shell/numbers.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kFrameColour = 14;

// The pixel rows of one row of unit squares as the squares drawn one after the other, each a
// filled box ringed in its edge colour, leave them: a square drawn later paints the edge it
// shares with the one before, so every square shows its left edge and its fill, and the last one
// its right edge too. The top edge of a row of squares is that row's: the squares below it are
// drawn later. Each square is 4s pixels wide, plus one pixel for the right edge of the last.
class SquareRows {
 public:
  SquareRows(int columns, int square_px)
      : columns_(static_cast<std::size_t>(columns)),
        square_px_(static_cast<std::size_t>(square_px)),
        width_(columns_ * square_px_ + 1),
        edges_(width_),
        inside_(width_),
        laid_(columns_) {}

  // Lays the rows for the squares of `cells` (the row's columns 1 on). Squares are compared eight
  // at a time with the row laid before and laid again only where they differ: the rows of a
  // department's block are alike.
  void lay(const LayoutCell* cells) {
    for (std::size_t first = 0; first < columns_; first += kWord) {
      const std::size_t count = std::min(kWord, columns_ - first);
      if (!laid_once_ || !alike(cells + first, laid_.data() + first, count)) {
        for (std::size_t j = first; j < first + count; ++j) lay_square(j, cells[j]);
      }
    }
    std::memcpy(laid_.data(), cells, columns_);
    laid_once_ = true;
    const std::uint8_t last_edge = edge_colour(cells[columns_ - 1]);
    edges_[width_ - 1] = last_edge;
    inside_[width_ - 1] = last_edge;
  }
  // Whether the rows show the squares of `cells` as they are.
  bool shows(const LayoutCell* cells) const {
    return laid_once_ && std::equal(cells, cells + columns_, laid_.data());
  }
  // The pixel row of the squares' top edges (and of the bottom edge of the last row).
  std::span<const std::uint8_t> edges() const { return {edges_.data(), width_}; }
  // The pixel rows between them.
  std::span<const std::uint8_t> inside() const { return {inside_.data(), width_}; }

 private:
  static constexpr std::size_t kWord = 8;  // squares compared at a time, one byte each
  static_assert(sizeof(LayoutCell) == 1);
  static bool alike(const LayoutCell* a, const LayoutCell* b, std::size_t count) {
    if (count < kWord) return std::equal(a, a + count, b);
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a, kWord);
    std::memcpy(&y, b, kWord);
    return x == y;
  }
  static std::uint8_t edge_colour(int v) { return v == 0 ? kFrameColour : 0; }
  static std::uint8_t fill_colour(int v) { return static_cast<std::uint8_t>(std::min(v, 15)); }

  void lay_square(std::size_t j, int v) {
    const std::size_t x = j * square_px_;
    fill_square(edges_.data() + x, edge_colour(v));
    fill_square(inside_.data() + x, fill_colour(v));
    inside_[x] = edge_colour(v);
  }
  // The square's 4s pixels from `at` on in one colour: words of eight, and one of four if s is odd.
  void fill_square(std::uint8_t* at, std::uint8_t colour) const {
    const std::uint64_t word = 0x0101010101010101ULL * colour;
    std::size_t k = 0;
    for (; k + 8 <= square_px_; k += 8) std::memcpy(at + k, &word, 8);
    if (k < square_px_) std::memcpy(at + k, &word, 4);
  }

  std::size_t columns_;
  std::size_t square_px_;
  std::size_t width_;
  std::vector<std::uint8_t> edges_;
  std::vector<std::uint8_t> inside_;
  std::vector<LayoutCell> laid_;  // the cells the rows show
  bool laid_once_ = false;
};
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
  if (s >= 1 && last_column >= 1 && last_row >= 1) {
    SquareRows rows(last_column, 4 * s);
    // The pixel rows of a row of squares: its top edge, then the rows inside.
    std::vector<Page::ColourRow> pattern(static_cast<std::size_t>(3 * s), rows.inside());
    pattern.front() = rows.edges();
    const auto paint_squares = [&](int first_row, int last) {
      page.paint_rows(0, 3 * s * (first_row - 1), 3 * s * last - 1, pattern);
    };
    // Rows of squares alike, as in a department's block, are painted in one go.
    int first_alike = 1;
    rows.lay(&grid(1, 1));
    for (int i = 2; i <= last_row; ++i) {
      if (rows.shows(&grid(i, 1))) continue;
      paint_squares(first_alike, i - 1);
      rows.lay(&grid(i, 1));
      first_alike = i;
    }
    paint_squares(first_alike, last_row);
    // The bottom edge of the last row.
    page.paint_rows(0, 3 * s * last_row, 3 * s * last_row, std::span(pattern).first(1));
  }
  page.box(0, 0, nearest_index(4 * grid_columns * drawing_scale),
           nearest_index(3 * grid_rows * drawing_scale), kFrameColour);
}

void close_layout_area(Machine& m) {
  m.page().remove_region();
}

namespace {
// Department d's two boxes of the legend, on its text row d + 3, and where their texts begin.
constexpr int kLeftBoxX1 = 1;
constexpr int kLeftBoxX2 = 80;
constexpr int kRightBoxX1 = 549;
constexpr int kRightBoxX2 = 635;
constexpr int kLeftTextColumn = 2;
constexpr int kRightTextColumn = 70;
int legend_box_top(int d) {
  return 14 * d + 27;
}
int legend_box_bottom(int d) {
  return 14 * d + 41;
}

// Lines of the frame colour within a box, as Page::box and Page::line draw them. A line of pixels
// that such a line filled since the last text was painted is not filled again: it shows the
// colour already.
class FrameLines {
 public:
  FrameLines(Page& page, const PixelBox& within) : page_(page), within_(within) {
    waiting_.reserve(128);
  }
  void box(const PixelBox& box) {
    line(box.x1, box.y1, box.x2, box.y1);
    line(box.x1, box.y2, box.x2, box.y2);
    line(box.x1, box.y1, box.x1, box.y2);
    line(box.x2, box.y1, box.x2, box.y2);
  }
  void line(int x1, int y1, int x2, int y2) {
    const PixelBox part{std::max(x1, within_.x1), std::max(y1, within_.y1),
                        std::min(x2, within_.x2), std::min(y2, within_.y2)};
    if (part.x1 > part.x2 || part.y1 > part.y2) return;
    for (std::size_t k = 0; k < std::min(count_, filled_.size()); ++k) {
      const PixelBox& done = filled_[k];
      if (part.x1 >= done.x1 && part.x2 <= done.x2 && part.y1 >= done.y1 && part.y2 <= done.y2) {
        return;
      }
    }
    waiting_.push_back(part);
    filled_[count_++ % filled_.size()] = part;
  }
  // Text is to be painted: the lines before it are filled first, and it may paint over them.
  void painting() {
    flush();
    count_ = 0;
  }
  // Fills the lines taken so far, in one go.
  void flush() {
    if (waiting_.empty()) return;
    page_.fill_boxes(waiting_, kFrameColour);
    waiting_.clear();
  }

 private:
  Page& page_;
  PixelBox within_;
  std::array<PixelBox, 8> filled_{};  // the last lines filled, as many as count_ of them
  std::size_t count_ = 0;
  std::vector<PixelBox> waiting_;  // taken, not yet filled
};
}  // namespace

void draw_department_legend(Machine& m, int departments,
                            const std::vector<float>& department_areas) {
  Page& page = m.page();
  for (int d = 1; d <= departments; ++d) {
    page.box(kLeftBoxX1, legend_box_top(d), kLeftBoxX2, legend_box_bottom(d), kFrameColour);
    m.console().set_colour(d);
    m.console().locate(d + 3, kLeftTextColumn);
    m.console().write("■");
    m.console().write(" DEP");
    m.console().write_number(static_cast<float>(d));
    m.console().new_line();
    page.box(kRightBoxX1, legend_box_top(d), kRightBoxX2, legend_box_bottom(d), kFrameColour);
    m.console().set_colour(d);
    m.console().locate(d + 3, kRightTextColumn);
    m.console().write("Area");
    m.console().write(number_text(department_areas[static_cast<std::size_t>(d)]));
    m.console().new_line();
    // The text cells painted the boxes' bottom rows: they are drawn again.
    page.line(kLeftBoxX1, legend_box_bottom(d), kLeftBoxX2, legend_box_bottom(d), kFrameColour);
    page.line(kRightBoxX1, legend_box_bottom(d), kRightBoxX2, legend_box_bottom(d), kFrameColour);
  }
}

void redraw_department_legend(Machine& m, int departments,
                              const std::vector<float>& department_areas, PixelBox drawn_over) {
  if (departments < 1) return;
  Page& page = m.page();
  const PageGeometry& g = page.geometry();
  // The box drawn over, widened to whole text cells and kept on the page: within it every step
  // of the legend's drawing is taken again, in its order, a text cell whole or not at all. What
  // lies outside it still shows the legend.
  const auto cell_floor = [](int px, int cell_px) { return px / cell_px * cell_px; };
  const PixelBox clip{
      std::max(0, cell_floor(drawn_over.x1, g.cell_width_px)),
      std::max(0, cell_floor(drawn_over.y1, g.cell_height_px)),
      std::min(g.width_px - 1, cell_floor(drawn_over.x2, g.cell_width_px) + g.cell_width_px - 1),
      std::min(g.height_px - 1,
               cell_floor(drawn_over.y2, g.cell_height_px) + g.cell_height_px - 1)};
  if (clip.x1 > clip.x2 || clip.y1 > clip.y2) return;
  const int first_column = clip.x1 / g.cell_width_px + 1;
  const int last_column = (clip.x2 + 1) / g.cell_width_px;
  const int first_row = clip.y1 / g.cell_height_px + 1;
  const int last_row = (clip.y2 + 1) / g.cell_height_px;
  FrameLines lines(page, clip);
  // The cells of a text item from (row, column) on, those within the clip.
  const auto text = [&](int row, int column, std::string_view cp437, int colour) {
    if (row < first_row || row > last_row) return;
    const int from = std::max(column, first_column);
    const int to = std::min(column + static_cast<int>(cp437.size()) - 1, last_column);
    if (from > to) return;
    lines.painting();
    page.paint_cells(row, from,
                     cp437.substr(static_cast<std::size_t>(from - column),
                                  static_cast<std::size_t>(to - from + 1)),
                     colour);
  };
  // Lines ignore the drawing region here, as at the legend's first drawing.
  const std::optional<PixelBox> region = page.region();
  page.remove_region();
  std::string left_text = to_cp437("■ DEP");
  const std::size_t left_stem = left_text.size();
  int row_after = departments + 4;
  for (int d = 1; d <= departments; ++d) {
    const int row = d + 3;
    lines.box({kLeftBoxX1, legend_box_top(d), kLeftBoxX2, legend_box_bottom(d)});
    left_text.resize(left_stem);
    left_text += number_item(static_cast<float>(d));
    text(row, kLeftTextColumn, left_text, d);
    lines.box({kRightBoxX1, legend_box_top(d), kRightBoxX2, legend_box_bottom(d)});
    text(row, kRightTextColumn, "Area", d);
    // The area is an item of its own: one that does not fit after "Area" moves to the next row.
    const std::string area = number_text(department_areas[static_cast<std::size_t>(d)]);
    constexpr int kAreaColumn = kRightTextColumn + 4;
    const bool moved = item_starts_new_line(kAreaColumn, g.columns, area.size());
    text(moved ? row + 1 : row, moved ? 1 : kAreaColumn, area, d);
    lines.line(kLeftBoxX1, legend_box_bottom(d), kLeftBoxX2, legend_box_bottom(d));
    lines.line(kRightBoxX1, legend_box_bottom(d), kRightBoxX2, legend_box_bottom(d));
    if (d == departments) row_after = moved ? row + 2 : row + 1;
  }
  lines.flush();
  if (region) page.set_region(*region);
  // The colour and the cursor as the last entry leaves them.
  m.console().set_colour(departments);
  m.console().locate(row_after, 1);
}

}  // namespace kovir
