#include "info/title_screen.h"

#include <initializer_list>
#include <utility>

#include "shell/panels.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

constexpr int kLetter = 12;  // light red
constexpr int kCut = 11;     // the page colour: cuts read as background

using Point = std::pair<int, int>;

// A closed outline of straight lines in `colour`, then the inside filled from `inside` up to it.
void filled_polygon(Page& page, std::initializer_list<Point> corners, Point inside, int colour) {
  const Point* previous = corners.end() - 1;
  for (const Point& p : corners) {
    page.line(previous->first, previous->second, p.first, p.second, colour);
    previous = &p;
  }
  page.fill(inside.first, inside.second, colour, colour);
}

// K, columns 90 to 159: a stem and two arms.
void letter_k(Page& page) {
  page.fill_box(90, 60, 109, 100, kLetter);
  filled_polygon(page, {{110, 72}, {137, 60}, {159, 60}, {110, 90}}, {118, 74}, kLetter);
  filled_polygon(page, {{121, 80}, {159, 100}, {137, 100}, {110, 86}}, {130, 90}, kLetter);
}

// O, columns 181 to 249: an oval with an oval counter.
void letter_o(Page& page) {
  page.circle(215, 80, 34, kLetter, 20.0 / 34.0);
  page.fill(215, 80, kLetter, kLetter);
  page.circle(215, 80, 15, kCut, 9.0 / 15.0);
  page.fill(215, 80, kCut, kCut);
}

// V, columns 270 to 339: one filled outline.
void letter_v(Page& page) {
  filled_polygon(page,
                 {{270, 60}, {290, 60}, {305, 90}, {320, 60}, {339, 60}, {314, 100}, {296, 100}},
                 {305, 97}, kLetter);
}

// I, columns 360 to 419: a stem between two bars.
void letter_i(Page& page) {
  page.fill_box(360, 60, 419, 69, kLetter);
  page.fill_box(380, 60, 399, 100, kLetter);
  page.fill_box(360, 91, 419, 100, kLetter);
}

// R, columns 440 to 509: a stem, a bowl rounded by a half oval, its counter, and a leg.
void letter_r(Page& page) {
  page.fill_box(440, 60, 459, 100, kLetter);
  page.fill_box(440, 60, 489, 84, kLetter);
  page.arc(489, 72, 20, kLetter, 4.71, 1.58, 12.0 / 20.0);
  page.line(489, 60, 489, 84, kLetter);
  page.fill(500, 72, kLetter, kLetter);
  page.fill_box(460, 68, 486, 76, kCut);
  page.arc(486, 72, 8, kCut, 4.71, 1.58, 4.0 / 8.0);
  page.line(486, 68, 486, 76, kCut);
  page.fill(490, 72, kCut, kCut);
  filled_polygon(page, {{466, 85}, {486, 85}, {509, 100}, {487, 100}}, {484, 92}, kLetter);
}

// The grid cuts the letters into blocks of 9 by 4 pixels.
void letter_grid(Page& page) {
  for (int x = 90; x <= 520; x += 10) page.fill_box(x, 60, x, 100, kCut);
  for (int y = 60; y <= 100; y += 5) page.fill_box(80, y, 520, y, kCut);
}

void trademark_badge(Machine& m) {
  Page& page = m.page();
  page.circle(535, 63, 18, 0, 0.5);
  m.console().set_colour(14);
  write_at(m, 5, 67, "TM");
  page.fill(523, 64, 0, 0);
  page.line(528, 55, 542, 55, 0);
}

struct TitleLine {
  int row;
  int column;
  const char* text;
};
constexpr TitleLine kInstitution{2, 19, " INSTITUTE OF INDUSTRIAL PLANNING  STUDIES "};
constexpr TitleLine kDepartment{3, 23, " DEPARTMENT OF  FACILITIES  DESIGN "};
constexpr TitleLine kTitle{9, 22, " PLANT  LAY-OUT  GENERATING  SOFTWARE "};
constexpr TitleLine kCredits{10, 14, " Random-Selection Construction of Block Layouts, v1.0 "};
constexpr TitleLine kCredits2{11, 23, " Written for teaching plant layout. "};

}  // namespace

void draw_block_letters(Page& page) {
  letter_k(page);
  letter_o(page);
  letter_v(page);
  letter_i(page);
  letter_r(page);
  letter_grid(page);
}

void title_screen(Machine& m) {
  Page& page = m.page();
  page.box(40, 50, 600, 110, 0);
  draw_block_letters(page);
  trademark_badge(m);
  m.set_colours(kBrightBlueScreen.text, kBrightBlueScreen.background);
  write_line_at(m, kInstitution.row, kInstitution.column, kInstitution.text);
  // The department line stands on the row below, where the line end left the cursor.
  write_line_at(m, m.console().row(), kDepartment.column, kDepartment.text);
  for (const TitleLine& line : {kTitle, kCredits, kCredits2}) {
    write_line_at(m, line.row, line.column, line.text);
  }
}

}  // namespace kovir
