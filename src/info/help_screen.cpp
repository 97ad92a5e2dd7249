/*
 * Shows fixed tables of text and boxes on the machine's page, one screen after another, and lets a
 * key decide what follows. Every page function repaints the panel, writes its lines and then
 * blocks on a key, so the order of the calls is the order the user sees. The menu draws over the
 * last page and either returns a choice, which drives the loop in help_screen, or leaves by an
 * exception.
 */
#include "info/help_screen.h"

#include <string>

#include "shell/panels.h"
#include "shell/program_end.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

constexpr int kTextColour = kBrightBlueScreen.text;
constexpr int kBackground = kBrightBlueScreen.background;
constexpr int kLineColumn = 5;
// Lines start at column 5, so 72 characters end at column 76, just left of the page mark at column
// 77.
constexpr int kDescriptionWidth = 72;

constexpr const char* kPageOne[] = {
    "  KOVIR is primarily a layout construction program: it builds layouts",
    "  without needing an existing one, yet it compares the layouts it builds",
    "  as the improvement programs do.",
    "  In its random-selection version it begins by choosing a department at",
    "  random and placing it on the plant ground.",
    "  The relations chart is then scanned, and a department with a high",
    "  closeness rating (such as A or E) to the departments already placed is",
    "  placed next.",
    "  This goes on until every department is placed, or until none of those",
    "  left has a high rating with the placed ones; in that case one of the",
    "  departments left is chosen at random and placed.",
};

constexpr const char* kPageTwo[] = {
    "  The  selection  process continues until all departments are placed.",
    "  The score of a layout is the total, over every pair of adjacent",
    "  departments, of the values assigned to their closeness ratings.",
    "  The whole process is repeated as many times as you ask for.",
    "  The program has default values for the closeness ratings; they",
    "  are as follows:",
};

struct Box {
  int x1, y1, x2, y2;
};
// Each value box: its dark grey shadow 4 pixels right and 3 down, then the white box.
constexpr Box kValueBoxes[] = {
    {54, 251, 305, 267},  {334, 251, 584, 267}, {54, 279, 305, 295},
    {334, 279, 584, 295}, {54, 307, 305, 323},  {334, 307, 584, 323},
};

struct Placed {
  int row;
  int column;
  const char* text;
};
// Written in the order A, O, E, U, I, X.
constexpr Placed kValues[] = {
    {19, 8, " A = Absolutely essential = 64 "}, {19, 43, "       O = Ordinary = 1        "},
    {21, 8, "      E = Essential = 16       "}, {21, 43, "      U = Unimportant = 0      "},
    {23, 8, "      I = Important =  4       "}, {23, 43, "    X = undisirable = -1024    "},
};

constexpr const char* kHeading = "  ****  SOME  HINTS  ABOUT  THIS  SOFTWARE  ****  ";
constexpr const char* kHints[] = {
    " 1)  Regarding to Colors Display Limitations, The Software Accomodates ",
    "       Up to 15 Departments.                                           ",
    " 2)  In Current Version, You Can Print The Generated Lay-out, With The ",
    "       Alphabetic Symbols Standing For The Number of Departments.      ",
    " 3)  In Current Version, You Can Not Save Your Problem on a Disk(ett). ",
    " 4)  Some Round-offs May Occur Due to Computer's Computational Errors. ",
    " 5)  The Hollow Squares     Show Unused Spaces of The Ground.          ",
    " 6)  Choose The Unit Square As Big As Possible And Such That The Areas ",
    "       of The Departments Be Dividable to it.                          ",
};
// Counted from 0, and hints 1 and 2 take two entries each. Row 15 + 6 = 21; a line added above it
// moves the row, and the square's fixed pixels in page_three must move too.
constexpr int kHollowSquareHint = 6;  // hint 5, on row 21

// The menu leaves colour 15 set, so the colours are set again here for the pages that follow a
// Backspace.
void help_panel(Machine& m) {
  fill_yellow_panel(m.page());
  m.set_colours(kTextColour, kBackground);
}

void description(Machine& m, int first_row, const auto& lines) {
  int row = first_row;
  for (const char* line : lines) {
    std::string text = line;
    // Pads short lines with spaces to one width, and would cut a longer line without notice.
    text.resize(kDescriptionWidth, ' ');
    write_line_at(m, row++, kLineColumn, text);
  }
}

// A page ends when a key is pressed; the key is taken, so that the menu acts only on keys pressed
// while it is shown.
void turn_page(Machine& m, bool more) {
  if (more) write_line_at(m, 23, 77, "►");
  m.read_key();
}

void page_one(Machine& m) {
  help_panel(m);
  description(m, 13, kPageOne);
  turn_page(m, true);
}

void page_two(Machine& m) {
  help_panel(m);
  description(m, 13, kPageTwo);
  // The shadow goes first and the white box covers most of it: for the first box, x 306 to 309 and
  // y 268 to 270 stay dark. The texts come after both, or the fills would cover them.
  for (const Box& b : kValueBoxes) {
    m.page().fill_box(b.x1 + 4, b.y1 + 3, b.x2 + 4, b.y2 + 3, 8);
    m.page().fill_box(b.x1, b.y1, b.x2, b.y2, 15);
  }
  m.console().set_colour(kTextColour);
  for (const Placed& v : kValues) write_line_at(m, v.row, v.column, v.text);
  turn_page(m, true);
}

void page_three(Machine& m) {
  help_panel(m);
  write_line_at(m, 13, 16, kHeading);
  int row = 15;
  // The 9 must match the number of entries in kHints; they fill rows 15 to 23.
  for (int k = 0; k < 9; ++k) {
    write_line_at(m, row++, kLineColumn, kHints[k]);
    // A hollow yellow square in the gap of hint 5: an unused square as a layout shows it.
    if (k == kHollowSquareHint) m.page().box(231, 283, 240, 290, 14);
  }
  turn_page(m, false);
}

// The menu's red box grows from the point (320, 230) to (232, 206)-(408, 254).
void growing_box(Machine& m) {
  for (int x = 0; x <= 88; x += 11) {
    // The fills for one x overlap and the last, at y = 24, covers the others. At the first
    // frame_done the box is thus a line of full height, and each later frame widens it by 11
    // pixels on both sides.
    for (int y = 0; y <= 24; y += 3) m.page().fill_box(320 - x, 230 - y, 320 + x, 230 + y, 12);
    m.frame_done();
  }
}

// Esc has no value here because menu throws for it.
enum class MenuChoice { GoOn, Again };

MenuChoice menu(Machine& m) {
  growing_box(m);
  m.set_colours(15, kBackground);
  // Written after the box has finished growing, since its fills would cover the text.
  write_line_at(m, 18, 31, "    < Esc = Quit >  ");
  write_at(m, 17, 31, "  <BckSpc = Start > ");
  write_at(m, 16, 31, "  < Space = Cont. > ");
  const int key = read_one_of(m, {kEsc, kBackspace, kSpace});
  if (key == kEsc) throw ProgramEnd{EndReason::Quit};
  // Whatever is not Esc or Backspace counts as GoOn, so a key added to the list above needs its
  // own case here.
  return key == kBackspace ? MenuChoice::Again : MenuChoice::GoOn;
}

}  // namespace

void help_screen(Machine& m) {
  // The pages come before the test, so they are shown at least once.
  do {
    page_one(m);
    page_two(m);
    page_three(m);
  } while (menu(m) == MenuChoice::Again);
}

}  // namespace kovir
