/*
 * Draws a pair of four-line key boxes, the left one fixed and the right one chosen by the caller,
 * and blanks the same cells afterwards.
 */
#include "presentation/key_boxes.h"

#include "shell/screen_text.h"

namespace kovir {

void draw_key_boxes(Machine& m, const KeyBox& right) {
  m.console().set_colour(15);
  for (int line = 0; line < 4; ++line) write_line_at(m, 20 + line, 1, kPrintBox[line]);
  for (int line = 0; line < 4; ++line) write_line_at(m, 20 + line, 69, right[line]);
}

void erase_key_boxes(Machine& m) {
  for (int row = 20; row <= 23; ++row) {
    blanks_at(m, row, 1, 11);
    blanks_at(m, row, 69, 12);
  }
}

}  // namespace kovir
