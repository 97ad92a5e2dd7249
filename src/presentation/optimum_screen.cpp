/*
 * Runs the closing screen and then ends the program by exception, whichever key is chosen. Rings
 * are drawn in the open layout area until Space; then the best layout is copied into the working
 * grid, drawn and offered for printing. The copy has to come before both, because the drawing and
 * the printout read the working grid.
 */
#include "presentation/optimum_screen.h"

#include <cmath>

#include "generation/iterations.h"
#include "presentation/key_boxes.h"
#include "presentation/layout_drawing.h"
#include "presentation/printout.h"
#include "shell/numbers.h"
#include "shell/program_end.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kTextColour = kLayoutScreenText;
constexpr int kBackground = kLayoutScreenBackground;

// Until Space: every other key is taken and dropped, one per ring.
void opening_animation(Machine& m) {
  while (true) {
    draw_ring(m);
    m.console().set_colour(kTextColour);
    // Written again after each ring, since the circles may have painted over it.
    write_at(m, 14, 28, " Press SpaceBar to View ");
    m.frame_done();
    const auto key = m.poll_key();
    if (key && key->is(kSpace)) return;
  }
}
}  // namespace

void draw_ring(Machine& m) {
  Random& random = m.random();
  // Separate statements fix the order in which the random numbers are taken; swapping two of them
  // changes the ring that a given seed produces.
  const float a = 100 * random.next() + 50;
  const float b = 80 * random.next() + 50;
  const float cx = 600 * random.next() + 40;
  const float cy = 400 * random.next() + 40;
  const float r = 50 * random.next() + 10;
  const int colour = loop_last(16 * random.next()) + 1;  // 16 shows as 15
  const int radius = nearest_index(r);
  // Step 69 is at about 6.21 and the next would be 6.30, past the limit, so the 70 circles go once
  // round the oval without repeating the first.
  for (float t = 0; t <= 6.28F; t += 0.09F) {
    const int x = nearest_index(a * std::sin(t) + cx);
    const int y = nearest_index(b * std::cos(t) + cy);
    m.page().point(x, y, colour);
    m.page().circle(x, y, radius, colour);
  }
}

void optimum_screen(Machine& m, Records& r) {
  m.set_colours(kTextColour, kBackground);
  m.random().seed_from_clock(m.clock_s());
  close_layout_area(m);
  m.clear_screen();
  write_at(m, 1, 25, "O P T I M U M     L A Y O U T");
  open_layout_area(m, r.grid_columns, r.grid_rows, r.drawing_scale);
  opening_animation(m);

  copy_layout(r.best_layout, r.layout_grid, r.grid_squares());
  // The printout takes its rating from this field, so it is set together with the grid.
  r.printed_rating = r.best_rating;
  draw_layout(m, r.layout_grid, r.grid_columns, r.grid_rows, r.drawing_scale);
  close_layout_area(m);
  draw_department_legend(m, r.departments(), r.department_areas);
  m.console().set_colour(kTextColour);
  m.console().locate(2, 28);
  m.console().write("CLOSENESS  RATING =");
  m.console().write_number(r.best_rating);
  m.console().new_line();
  draw_key_boxes(m, kQuitBox);
  const int key = read_one_of(m, {kEsc, kBackspace});
  erase_key_boxes(m);
  if (key == kBackspace) print_layout(m, r);
  throw ProgramEnd{EndReason::Quit};
}

}  // namespace kovir
