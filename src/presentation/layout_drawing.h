#pragma once
// A layout on the 640 x 350 page: the layout area centred on (310, 185), every unit square in its
// department's colour ringed in colour 0, unused squares hollow and yellow, the yellow frame,
// and the department legend in the margins. One drawing unit is 4 pixels across, 3 down.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

// The generation and optimum layout screens: yellow text, colour 0 shown dark blue.
inline constexpr int kLayoutScreenText = 14;
inline constexpr int kLayoutScreenBackground = 8;

// The layout area for `grid_columns` by `grid_rows` unit squares drawn at `drawing_scale`, each
// corner to the nearest pixel.
PixelBox layout_area(float grid_columns, float grid_rows, float drawing_scale);

// Draws the area's border one pixel outside it and makes it the drawing region. Needs a scale of
// at least 1 (which the parameters screen guarantees).
void open_layout_area(Machine& m, float grid_columns, float grid_rows, float drawing_scale);
// Draws the whole unit squares of the grid in the open layout area, and the frame round the
// unrounded grid.
void draw_layout(Machine& m, const Table<LayoutCell>& grid, float grid_columns, float grid_rows,
                 float drawing_scale);
// The same where the border stands as open_layout_area drew it but for what was drawn over it
// within the boxes `drawn_over`: the border is drawn again within them alone.
void reopen_layout_area(Machine& m, float grid_columns, float grid_rows, float drawing_scale,
                        std::span<const PixelBox> drawn_over);
void close_layout_area(Machine& m);
// Whole-page legend: a box per department 1 to `departments` with "■ DEP" and its number on the
// left and "Area" with its area on the right, in the department's colour. Leaves the text colour at
// the last department's.
void draw_department_legend(Machine& m, int departments,
                            const std::vector<float>& department_areas);
// The same legend drawn again where the page has been drawn over since draw_department_legend
// drew it, when that was only within `drawn_over`: the pixels are those that
// draw_department_legend leaves, and the text colour and the cursor too. Only the part of the
// legend within `drawn_over`, widened to whole text cells, is drawn.
void redraw_department_legend(Machine& m, int departments,
                              const std::vector<float>& department_areas, PixelBox drawn_over);

// The legend of one set of departments, drawn again as redraw_department_legend draws it, again
// and again: its texts are made once, and the steps of drawing it within a box (the lines to fill
// and the cells to paint, in their order) once for each box, as long as the page's mode stays.
class DepartmentLegend {
 public:
  DepartmentLegend(int departments, const std::vector<float>& department_areas);
  void redraw(Machine& m, PixelBox drawn_over);
  // The text cells that the last redraw painted, as boxes of pixels.
  std::span<const PixelBox> cells_painted() const {
    return painted_last_ ? std::span<const PixelBox>(cells_painted_) : std::span<const PixelBox>();
  }

 private:
  // Lines of the frame colour filled in one go, then the cells of a text painted; either may be
  // missing.
  struct Step {
    std::vector<PixelBox> lines;
    int row = 0;
    int column = 0;
    std::string cells;
    int colour = 0;
  };
  void plan(const PageGeometry& g, PixelBox clip, PixelBox drawn_over);

  int departments_;
  std::vector<std::string> left_texts_;  // "■ DEP" and the number, in code page 437
  std::vector<std::string> area_texts_;
  // The steps for the box drawn over last planned for, on a page of that geometry.
  std::optional<PixelBox> planned_for_;
  PageGeometry planned_geometry_;
  std::vector<Step> steps_;
  std::vector<PixelBox> cells_painted_;  // by the steps
  bool painted_last_ = false;            // whether the last redraw took the steps
  int row_after_ = 1;
};

}  // namespace kovir
