#include "presentation/generation_screens.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "presentation/key_boxes.h"
#include "presentation/layout_drawing.h"
#include "presentation/printout.h"
#include "shell/numbers.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kTextColour = kLayoutScreenText;
constexpr int kBackground = kLayoutScreenBackground;
constexpr double kPauseSeconds = 1.0;

// Iteration 1 gives code 65, the letter A, and 26 gives Z.
std::string iteration_letter(int iteration) {
  return std::string(1, static_cast<char>(64 + iteration));
}
}  // namespace

// A side of 4 and a length of 150 give 2.67 exactly: the scale is 3 if the grid fits at 3,
// otherwise 2. Where rounding already went down, the floor is the same number.
float drawing_scale_for(float unit_square_side, float plant_length, float grid_columns,
                        float grid_rows) {
  const float exact = unit_square_side / plant_length * 100;
  const float scale = nearest_whole(exact);
  if (grid_columns * scale > kMaxGridColumns || grid_rows * scale > kMaxGridRows)
    return std::floor(exact);
  return scale;
}

void GenerationScreens::prepare() {
  Records& r = records_;
  m_.set_colours(kTextColour, kBackground);
  write_line_at(m_, 1, 22, " L A Y O U T   G E N E R A T I O N ");
  m_.pause_s(kPauseSeconds);
  draw_department_legend(m_, r.departments(), r.department_areas);
  legend_whole_ = true;
  legend_.emplace(r.departments(), r.department_areas);
  r.drawing_scale =
      drawing_scale_for(r.unit_square_side, r.plant_length, r.grid_columns, r.grid_rows);
  assert(r.drawing_scale >= 1 && "the parameters screen refuses plants that cannot be drawn");
  open_layout_area(m_, r.grid_columns, r.grid_rows, r.drawing_scale);
  border_whole_ = true;
  border_drawn_over_.clear();
}

// Opens the layout area, its border drawn again only where it may have been drawn over since it
// was last drawn whole.
void GenerationScreens::open_area() {
  const Records& r = records_;
  if (border_whole_) {
    reopen_layout_area(m_, r.grid_columns, r.grid_rows, r.drawing_scale, border_drawn_over_);
  } else {
    open_layout_area(m_, r.grid_columns, r.grid_rows, r.drawing_scale);
  }
  border_whole_ = true;
  border_drawn_over_.clear();
}

void GenerationScreens::layout_name(int layout, int iteration) {
  m_.console().locate(1, 1);
  m_.console().write("Layout");
  m_.console().write_number(static_cast<float>(layout));
  m_.console().write(iteration_letter(iteration));
}

void GenerationScreens::header(int layout, int iteration) {
  m_.set_colours(kTextColour, kBackground);
  // The name and 42 blanks after it, then the title over them from column 22: each cell is
  // written once with what it ends up showing, so that the page repaints only the cells that
  // differ from the last header's.
  layout_name(layout, iteration);
  const int blanks_from = m_.console().column();
  const int blanks_to = blanks_from + 41;
  constexpr int kTitleFrom = 22;
  const std::string_view title = " G E N E R A T I N G   L A Y O U T ";
  const int title_to = kTitleFrom + static_cast<int>(title.size()) - 1;
  if (blanks_from < kTitleFrom) m_.console().write(std::string(kTitleFrom - blanks_from, ' '));
  m_.console().locate(1, kTitleFrom);
  m_.console().write(title);
  const int tail_from = std::max(blanks_from, title_to + 1);
  if (tail_from <= blanks_to) {
    m_.console().locate(1, tail_from);
    m_.console().write(std::string(blanks_to - tail_from + 1, ' '));
  }
  m_.console().new_line();
  // The header keeps to the top two text rows, above the border; one that ran on below them may
  // have drawn over it anywhere.
  if (m_.console().row() > 2) border_whole_ = false;
  open_area();
  m_.clear_screen();
  m_.pause_s(kPauseSeconds);
}

void GenerationScreens::show(int layout, int iteration, float rating,
                             const Table<LayoutCell>& grid) {
  Records& r = records_;
  draw_layout(m_, grid, r.grid_columns, r.grid_rows, r.drawing_scale);
  close_layout_area(m_);
  // The layout area and its border are all that was drawn since the legend was drawn whole,
  // unless a printout took the page.
  if (legend_whole_) {
    const PixelBox area = layout_area(r.grid_columns, r.grid_rows, r.drawing_scale);
    if (!legend_) legend_.emplace(r.departments(), r.department_areas);
    legend_->redraw(m_, {area.x1 - 1, area.y1 - 1, area.x2 + 1, area.y2 + 1});
    const std::span<const PixelBox> cells = legend_->cells_painted();
    border_drawn_over_.insert(border_drawn_over_.end(), cells.begin(), cells.end());
  } else {
    draw_department_legend(m_, r.departments(), r.department_areas);
    legend_whole_ = true;
    border_whole_ = false;
  }
  // The first 56 columns blank under the rating line: each cell written once, with what it ends
  // up showing (the blanks in the colour they were always written in, the legend's last).
  const int blank_colour = m_.console().colour();
  m_.set_colours(kTextColour, kBackground);
  layout_name(layout, iteration);
  m_.console().write("             TOTAL  CLOSENESS  RATING =");
  m_.console().write_number(rating);
  constexpr int kBlankColumns = 56;
  if (m_.console().row() == 1 && m_.console().column() <= kBlankColumns) {
    const int from = m_.console().column();
    m_.console().set_colour(blank_colour);
    m_.console().write(std::string(static_cast<std::size_t>(kBlankColumns - from + 1), ' '));
    m_.console().set_colour(kTextColour);
  }
  m_.console().new_line();
  if (m_.console().row() > 2) border_whole_ = false;  // as after the header
  draw_key_boxes(m_, kContinueBox);
  const auto [first_box, second_box] = key_box_areas(m_.page().geometry());
  border_drawn_over_.push_back(first_box);
  border_drawn_over_.push_back(second_box);
  while (read_one_of(m_, {kEnter, kBackspace}) == kBackspace) {
    erase_key_boxes(m_);
    print_layout(m_, r);  // then the next key, with the boxes not drawn again
    // The printout cleared the page.
    legend_whole_ = false;
    border_whole_ = false;
  }
  erase_key_boxes(m_);
}

void GenerationScreens::iteration_done(int, float best_rating) {
  // Its number may run on to the third text row, across the border.
  border_whole_ = false;
  m_.tone(800, 0.5F);
  m_.console().set_colour(7);
  write_line_at(m_, 1, 67, "BEST TILL NOW");
  m_.console().locate(2, 72);
  m_.console().write_number(best_rating);
  m_.console().new_line();
}

}  // namespace kovir
