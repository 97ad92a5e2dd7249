#include "presentation/layout_drawing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

  // Lays the rows for the squares of `cells` (the row's columns 1 on). Squares are compared with
  // the row laid before, the whole row and then eight at a time, and laid again only where they
  // differ: the rows of a department's block are alike.
  void lay(const LayoutCell* cells) {
    if (!laid_once_) {
      for (std::size_t j = 0; j < columns_; ++j) lay_square(j, cells[j], 1);
      std::memcpy(laid_.data(), cells, columns_);
      laid_once_ = true;
    } else if (!same_row(cells)) {
      std::size_t first = 0;
      for (; first + kWord <= columns_; first += kWord) {
        std::uint64_t now = 0;
        std::uint64_t before = 0;
        std::memcpy(&now, cells + first, kWord);
        std::memcpy(&before, laid_.data() + first, kWord);
        if (now == before) continue;
        // The bytes that differ, one at a time.
        for (std::uint64_t differ = now ^ before; differ != 0;) {
          const int bit = std::endian::native == std::endian::little
                              ? std::countr_zero(differ)
                              : 63 - std::countl_zero(differ);
          const int byte = bit / 8;
          differ &= ~(0xFFULL << (8 * byte));
          const std::size_t j =
              first + static_cast<std::size_t>(
                          std::endian::native == std::endian::little ? byte : 7 - byte);
          lay_square(j, cells[j], laid_[j]);
        }
        // The word whole: the next row's reading of it is one word too.
        std::memcpy(laid_.data() + first, &now, kWord);
      }
      for (std::size_t j = first; j < columns_; ++j) {
        if (cells[j] == laid_[j]) continue;
        lay_square(j, cells[j], laid_[j]);
        laid_[j] = cells[j];
      }
    }
    const std::uint8_t last_edge = edge_colour(cells[columns_ - 1]);
    edges_[width_ - 1] = last_edge;
    inside_[width_ - 1] = last_edge;
  }
  // Whether `cells` are the squares laid, compared eight at a time without a branch.
  bool same_row(const LayoutCell* cells) const {
    if (columns_ < kWord) return std::equal(cells, cells + columns_, laid_.data());
    const LayoutCell* laid = laid_.data();
    const auto differ_at = [&](std::size_t first) {
      std::uint64_t now = 0;
      std::uint64_t before = 0;
      std::memcpy(&now, cells + first, kWord);
      std::memcpy(&before, laid + first, kWord);
      return now ^ before;
    };
    // The last word ends at the last square, over the one before where they overlap.
    std::uint64_t differ = differ_at(columns_ - kWord);
    for (std::size_t first = 0; first + kWord < columns_; first += kWord)
      differ |= differ_at(first);
    return differ == 0;
  }
  // The frame over the first and the last pixel of the rows, as it is drawn after them.
  void frame() {
    edges_.front() = kFrameColour;
    edges_.back() = kFrameColour;
    inside_.front() = kFrameColour;
    inside_.back() = kFrameColour;
  }
  // Whether the row of top edges is colour 0 but for its first and last pixel: the squares ringed
  // in colour 0 alone.
  bool edges_clear() const { return hollow_ == 0; }
  // The pixel row of the squares' top edges (and of the bottom edge of the last row).
  std::span<const std::uint8_t> edges() const { return {edges_.data(), width_}; }
  // The pixel rows between them.
  std::span<const std::uint8_t> inside() const { return {inside_.data(), width_}; }

 private:
  static constexpr std::size_t kWord = 8;  // squares compared at a time, one byte each
  static_assert(sizeof(LayoutCell) == 1);
  static std::uint8_t edge_colour(int v) { return v == 0 ? kFrameColour : 0; }
  static std::uint8_t fill_colour(int v) { return static_cast<std::uint8_t>(std::min(v, 15)); }

  // Square j, which showed `before`, shows v.
  void lay_square(std::size_t j, LayoutCell v, LayoutCell before) {
    if (before == 0) --hollow_;
    if (v == 0) ++hollow_;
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
  std::size_t hollow_ = 0;  // hollow squares in the row laid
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
  // Plain names, not a structured binding: the lambda below captures them.
  const GridSquares squares = grid_squares_of(grid_columns, grid_rows);
  const int last_column = squares.columns;
  const int last_row = squares.rows;
  const int frame_right = nearest_index(4 * grid_columns * drawing_scale);
  const int frame_bottom = nearest_index(3 * grid_rows * drawing_scale);
  bool framed = false;  // the frame drawn with the squares
  if (s >= 1 && last_column >= 1 && last_row >= 1) {
    // A row of squares is 3s pixel rows: its top edge, then the rows inside. The bottom edge of
    // the last row closes them.
    const int band = 3 * s;
    const int bottom = band * last_row;
    const int right = 4 * s * last_column;
    // Where the grid is whole, the frame lies on the squares' outer edges: it is painted with
    // their rows, the first and last pixel of each and the first and last row whole.
    framed = frame_right == right && frame_bottom == bottom;
    SquareRows rows(last_column, 4 * s);
    int laid = 0;  // the row of squares that `rows` shows
    // The row of squares of pixel row y and the pixel row within it, counted on from the last
    // pixel row asked for.
    int next_y = -1;
    int square_row = 0;
    int phase = 0;
    page.paint_rows_with(0, 0, bottom, right + 1,
                         [&](int y, std::span<std::uint8_t> pixels, int from, bool clear) {
                           const auto put = [&](std::span<const std::uint8_t> colours) {
                             std::memcpy(pixels.data(), colours.data() + from, pixels.size());
                           };
                           if (framed && (y == 0 || y == bottom)) {
                             std::memset(pixels.data(), kFrameColour, pixels.size());
                             return;
                           }
                           if (y != next_y) {
                             square_row = y / band + 1;
                             phase = y % band;
                           } else if (++phase == band) {
                             phase = 0;
                             ++square_row;
                           }
                           next_y = y + 1;
                           const int i = std::min(square_row, last_row);
                           if (i != laid) {
                             rows.lay(&grid(i, 1));
                             if (framed) rows.frame();
                             laid = i;
                           }
                           if (phase != 0) return put(rows.inside());
                           if (!clear || !rows.edges_clear()) return put(rows.edges());
                           // Colour 0 already, but for the frame's pixels at both ends.
                           if (!framed) return;
                           const auto last = static_cast<std::size_t>(right - from);
                           if (from == 0) pixels.front() = kFrameColour;
                           if (last < pixels.size()) pixels[last] = kFrameColour;
                         });
  }
  if (!framed) page.box(0, 0, frame_right, frame_bottom, kFrameColour);
}

void reopen_layout_area(Machine& m, float grid_columns, float grid_rows, float drawing_scale,
                        std::span<const PixelBox> drawn_over) {
  const PixelBox area = layout_area(grid_columns, grid_rows, drawing_scale);
  Page& page = m.page();
  page.remove_region();
  const PixelBox border{area.x1 - 1, area.y1 - 1, area.x2 + 1, area.y2 + 1};
  const std::array<PixelBox, 4> lines = {PixelBox{border.x1, border.y1, border.x2, border.y1},
                                         PixelBox{border.x1, border.y2, border.x2, border.y2},
                                         PixelBox{border.x1, border.y1, border.x1, border.y2},
                                         PixelBox{border.x2, border.y1, border.x2, border.y2}};
  std::vector<PixelBox> parts;
  for (const PixelBox& box : drawn_over) {
    for (const PixelBox& line : lines) {
      const PixelBox part{
          std::max(line.x1, std::min(box.x1, box.x2)), std::max(line.y1, std::min(box.y1, box.y2)),
          std::min(line.x2, std::max(box.x1, box.x2)), std::min(line.y2, std::max(box.y1, box.y2))};
      if (part.x1 <= part.x2 && part.y1 <= part.y2) parts.push_back(part);
    }
  }
  if (!parts.empty()) page.fill_boxes(parts, kFrameColour);
  [[maybe_unused]] const bool opened = page.set_region(area);
  assert(opened && "the parameters screen only lets through plants with a drawing scale of 1 up");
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
// colour already. The lines are not filled here but gathered, for a text's painting or the end.
class FrameLines {
 public:
  explicit FrameLines(const PixelBox& within) : within_(within) {}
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
  // Text is to be painted: the lines before it are to be filled first, and it may paint over
  // them. Gives those lines.
  std::vector<PixelBox> painting() {
    count_ = 0;
    return taken();
  }
  // The lines taken since the last text, in one go.
  std::vector<PixelBox> taken() { return std::exchange(waiting_, {}); }

 private:
  PixelBox within_;
  std::array<PixelBox, 8> filled_{};  // the last lines filled, as many as count_ of them
  std::size_t count_ = 0;
  std::vector<PixelBox> waiting_;  // taken, not yet filled
};

// Lines of one colour filled in one go, with those that lie within another left out and lines of
// one column (or one row) that meet or overlap made one: the same pixels.
void join_lines(std::vector<PixelBox>& lines) {
  std::sort(lines.begin(), lines.end(), [](const PixelBox& a, const PixelBox& b) {
    return std::tie(a.x1, a.x2, a.y1, a.y2) < std::tie(b.x1, b.x2, b.y1, b.y2);
  });
  std::vector<PixelBox> joined;
  for (const PixelBox& line : lines) {
    if (!joined.empty()) {
      PixelBox& last = joined.back();
      if (line.x1 == last.x1 && line.x2 == last.x2 && line.y1 <= last.y2 + 1) {
        last.y2 = std::max(last.y2, line.y2);
        continue;
      }
    }
    joined.push_back(line);
  }
  std::vector<PixelBox> kept;
  for (const PixelBox& line : joined) {
    // No two of them are the same box: those were joined.
    const bool within_another = std::any_of(joined.begin(), joined.end(), [&](const PixelBox& b) {
      return &b != &line && line.x1 >= b.x1 && line.x2 <= b.x2 && line.y1 >= b.y1 &&
             line.y2 <= b.y2;
    });
    if (!within_another) kept.push_back(line);
  }
  lines = std::move(kept);
}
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
  DepartmentLegend(departments, department_areas).redraw(m, drawn_over);
}

DepartmentLegend::DepartmentLegend(int departments, const std::vector<float>& department_areas)
    : departments_(std::max(departments, 0)) {
  const std::string left_stem = to_cp437("■ DEP");
  for (int d = 1; d <= departments_; ++d) {
    left_texts_.push_back(left_stem + number_item(static_cast<float>(d)));
    area_texts_.push_back(number_text(department_areas[static_cast<std::size_t>(d)]));
  }
}

void DepartmentLegend::plan(const PageGeometry& g, PixelBox clip, PixelBox drawn_over) {
  steps_.clear();
  planned_for_ = drawn_over;
  planned_geometry_ = g;
  const int first_column = clip.x1 / g.cell_width_px + 1;
  const int last_column = (clip.x2 + 1) / g.cell_width_px;
  const int first_row = clip.y1 / g.cell_height_px + 1;
  const int last_row = (clip.y2 + 1) / g.cell_height_px;
  FrameLines lines(clip);
  // The cells of a text item from (row, column) on, those within the clip.
  const auto text = [&](int row, int column, std::string_view cp437, int colour) {
    if (row < first_row || row > last_row) return;
    const int from = std::max(column, first_column);
    const int to = std::min(column + static_cast<int>(cp437.size()) - 1, last_column);
    if (from > to) return;
    Step step{lines.painting(), row, from,
              std::string(cp437.substr(static_cast<std::size_t>(from - column),
                                       static_cast<std::size_t>(to - from + 1))),
              colour};
    steps_.push_back(std::move(step));
  };
  row_after_ = departments_ + 4;
  for (int d = 1; d <= departments_; ++d) {
    const int row = d + 3;
    const auto k = static_cast<std::size_t>(d - 1);
    lines.box({kLeftBoxX1, legend_box_top(d), kLeftBoxX2, legend_box_bottom(d)});
    text(row, kLeftTextColumn, left_texts_[k], d);
    lines.box({kRightBoxX1, legend_box_top(d), kRightBoxX2, legend_box_bottom(d)});
    text(row, kRightTextColumn, "Area", d);
    // The area is an item of its own: one that does not fit after "Area" moves to the next row.
    const std::string& area = area_texts_[k];
    constexpr int kAreaColumn = kRightTextColumn + 4;
    const bool moved = item_starts_new_line(kAreaColumn, g.columns, area.size());
    text(moved ? row + 1 : row, moved ? 1 : kAreaColumn, area, d);
    lines.line(kLeftBoxX1, legend_box_bottom(d), kLeftBoxX2, legend_box_bottom(d));
    lines.line(kRightBoxX1, legend_box_bottom(d), kRightBoxX2, legend_box_bottom(d));
    if (d == departments_) row_after_ = moved ? row + 2 : row + 1;
  }
  Step last;
  last.lines = lines.taken();
  steps_.push_back(std::move(last));
  // A line needs filling only where the page was drawn over or where a text cell is painted
  // again: elsewhere it shows already, and no text of the legend covers it.
  cells_painted_.clear();
  for (const Step& step : steps_) {
    if (step.cells.empty()) continue;
    const int x1 = (step.column - 1) * g.cell_width_px;
    const int y1 = (step.row - 1) * g.cell_height_px;
    cells_painted_.push_back({x1, y1,
                              x1 + static_cast<int>(step.cells.size()) * g.cell_width_px - 1,
                              y1 + g.cell_height_px - 1});
  }
  std::vector<PixelBox> repainted{drawn_over};
  repainted.insert(repainted.end(), cells_painted_.begin(), cells_painted_.end());
  for (Step& step : steps_) {
    std::vector<PixelBox> parts;
    for (const PixelBox& line : step.lines) {
      for (const PixelBox& box : repainted) {
        const PixelBox part{std::max(line.x1, box.x1), std::max(line.y1, box.y1),
                            std::min(line.x2, box.x2), std::min(line.y2, box.y2)};
        if (part.x1 <= part.x2 && part.y1 <= part.y2) parts.push_back(part);
      }
    }
    step.lines = std::move(parts);
  }
  // A line that no text painted after it covers may as well be filled last, with the others of
  // its kind: the fills are fewer and the lines of a column one.
  const auto meet = [](const PixelBox& a, const PixelBox& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
  };
  std::vector<PixelBox> last_lines;
  for (std::size_t j = 0; j < steps_.size(); ++j) {
    std::vector<PixelBox>& lines_here = steps_[j].lines;
    const auto covered_later = [&](const PixelBox& line) {
      std::size_t k = 0;
      for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].cells.empty()) continue;
        if (i >= j && meet(line, cells_painted_[k])) return true;
        ++k;
      }
      return false;
    };
    const auto kept = std::stable_partition(lines_here.begin(), lines_here.end(), covered_later);
    last_lines.insert(last_lines.end(), kept, lines_here.end());
    lines_here.erase(kept, lines_here.end());
  }
  std::vector<PixelBox>& end_lines = steps_.back().lines;
  end_lines.insert(end_lines.end(), last_lines.begin(), last_lines.end());
  for (Step& step : steps_) join_lines(step.lines);
}

void DepartmentLegend::redraw(Machine& m, PixelBox drawn_over) {
  painted_last_ = false;
  if (departments_ < 1) return;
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
  const auto same_box = [](const PixelBox& a, const PixelBox& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
  };
  if (!planned_for_ || !same_box(*planned_for_, drawn_over) ||
      planned_geometry_.width_px != g.width_px || planned_geometry_.columns != g.columns ||
      planned_geometry_.cell_width_px != g.cell_width_px ||
      planned_geometry_.cell_height_px != g.cell_height_px) {
    plan(g, clip, drawn_over);
  }
  // Lines ignore the drawing region here, as at the legend's first drawing.
  const std::optional<PixelBox> region = page.region();
  page.remove_region();
  for (const Step& step : steps_) {
    if (!step.lines.empty()) page.fill_boxes(step.lines, kFrameColour);
    if (!step.cells.empty()) page.paint_cells(step.row, step.column, step.cells, step.colour);
  }
  if (region) page.set_region(*region);
  painted_last_ = true;
  // The colour and the cursor as the last entry leaves them.
  m.console().set_colour(departments_);
  m.console().locate(row_after_, 1);
}

}  // namespace kovir
