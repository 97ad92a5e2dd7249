#pragma once
// What the user sees while layouts are generated: the title, the header of every layout, every
// shown layout with its rating and key boxes, and "BEST TILL NOW" after each iteration.

#include <optional>
#include <vector>

#include "generation/generation_view.h"
#include "presentation/layout_drawing.h"
#include "shell/machine.h"
#include "shell/records.h"

namespace kovir {

// The drawing scale: side / length x 100 to the nearest whole number, or rounded down when the
// layout would be wider than kMaxGridColumns or taller than kMaxGridRows drawing units.
float drawing_scale_for(float unit_square_side, float plant_length, float grid_columns,
                        float grid_rows);

class GenerationScreens final : public GenerationView {
 public:
  GenerationScreens(Machine& m, Records& records) : m_(m), records_(records) {}

  void prepare() override;
  void header(int layout, int iteration) override;
  void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) override;
  void iteration_done(int iteration, float best_rating) override;

 private:
  void layout_name(int layout, int iteration);

  Machine& m_;
  Records& records_;
  // The legend stands whole on the page but for what the layout area and its border drew over.
  bool legend_whole_ = false;
  std::optional<DepartmentLegend> legend_;  // the run's, made when it is prepared
  // The layout area's border stands whole on the page but for what was drawn over it within
  // these boxes, since the last header drew it.
  bool border_whole_ = false;
  std::vector<PixelBox> border_drawn_over_;
  void open_area();
};

}  // namespace kovir
