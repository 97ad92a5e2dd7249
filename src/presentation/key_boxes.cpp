#include "presentation/key_boxes.h"

#include <array>
#include <string>
#include <string_view>

#include "shell/cp437.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kFirstRow = 20;
constexpr int kLastRow = 23;
constexpr int kFirstColumn = 1;
constexpr int kSecondColumn = 69;
// The widest a box at each column is, and so what its erasing blanks.
constexpr int kFirstWidth = 11;
constexpr int kSecondWidth = 12;

// A box's lines in code page 437, made once for each box (the program's boxes are a few
// constants) on each thread that draws them.
const std::array<std::string, 4>& cp437_lines(const KeyBox& box) {
  struct Made {
    const KeyBox* box = nullptr;
    std::array<std::string, 4> lines;
  };
  thread_local std::array<Made, 4> made;
  thread_local std::size_t next = 0;
  for (const Made& m : made) {
    if (m.box == &box) return m.lines;
  }
  Made& m = made[next++ % made.size()];
  m.box = &box;
  for (std::size_t k = 0; k < box.size(); ++k) m.lines[k] = to_cp437(box[k]);
  return m.lines;
}

void draw_box(Machine& m, const KeyBox& box, int column) {
  const std::array<std::string, 4>& lines = cp437_lines(box);
  for (int line = 0; line < 4; ++line) {
    m.console().locate(kFirstRow + line, column);
    m.console().write_cp437(lines[static_cast<std::size_t>(line)]);
    m.console().new_line();
  }
}
}  // namespace

void draw_key_boxes(Machine& m, const KeyBox& right) {
  m.console().set_colour(15);
  draw_box(m, kPrintBox, kFirstColumn);
  draw_box(m, right, kSecondColumn);
}

void erase_key_boxes(Machine& m) {
  constexpr std::string_view kBlanks = "            ";
  for (int row = kFirstRow; row <= kLastRow; ++row) {
    write_at(m, row, kFirstColumn, kBlanks.substr(0, kFirstWidth));
    write_at(m, row, kSecondColumn, kBlanks.substr(0, kSecondWidth));
  }
}

std::array<PixelBox, 2> key_box_areas(const PageGeometry& g) {
  const auto cells = [&g](int column, int width) {
    return PixelBox{(column - 1) * g.cell_width_px, (kFirstRow - 1) * g.cell_height_px,
                    (column - 1 + width) * g.cell_width_px - 1, kLastRow * g.cell_height_px - 1};
  };
  return {cells(kFirstColumn, kFirstWidth), cells(kSecondColumn, kSecondWidth)};
}

}  // namespace kovir
