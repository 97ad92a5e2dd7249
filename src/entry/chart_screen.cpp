/*
 * Asks a closeness code for each pair of departments on a triangular chart and turns the codes
 * into a symmetric table of values. The fixed parts are drawn first, then the frame, which sets
 * the drawing region that cell edges are measured from. Replies go straight into the letter table,
 * row by row at first and then pair by pair for corrections. The value table is filled once, from
 * the final letters, after Space.
 */
#include "entry/chart_screen.h"

#include "entry/chart_geometry.h"
#include "shell/numbers.h"
#include "shell/panels.h"
#include "shell/records.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

constexpr int kFrameColour = kBlueScreen.text;
constexpr int kLegendColour = 11;
constexpr int kReplyColour = 11;
constexpr int kBackground = kBlueScreen.background;

struct Placed {
  int row;
  int column;
  const char* text;
};
constexpr Placed kLegend[] = {
    {22, 10, " A = Absolutely Essential "},
    {22, 38, " E = Essential "},
    {22, 58, " I = Important "},
    {23, 16, " O = Ordinary "},
    {23, 37, " U = Unimportant "},
    {23, 57, " X = Undisirable "},
};

constexpr const char* kBoxTop = " ╔══════════════════════════════════════════╗ ";
constexpr const char* kBoxBottom = " ╚══════════════════════════════════════════╝ ";
constexpr const char* kPromptMiddle = " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ ";
// With the box starting at column 18 the & falls on column 54, between the reply columns 50 and
// 58. Moving this text or kBoxColumn means moving those two as well.
constexpr const char* kModifyMiddle = " ║ Modifying Relation of Dep.s      &       ║ ";
constexpr int kBoxColumn = 18;
constexpr int kFirstNumberColumn = 50;
constexpr int kSecondNumberColumn = 58;

void draw_fixed_parts(Machine& m) {
  // An earlier chart leaves its area as the drawing region. It has to go first, because the boxes
  // below are given in whole-page coordinates.
  m.page().remove_region();
  m.set_mode(PageMode::Large);
  m.clear_screen();
  m.set_colours(kFrameColour, kBackground);
  write_line_at(m, 2, 30, " RELATIONS  CHART ");
  m.page().box(230, 10, 375, 30, kFrameColour);
  m.page().box(0, 0, 639, 349, kFrameColour);
  m.page().fill_box(55, 290, 590, 325, kFrameColour);
  m.console().set_colour(kLegendColour);
  for (const Placed& p : kLegend) write_at(m, p.row, p.column, p.text);
}

// Coordinates count from the corner of the chart area. The step is 32 pixels across and 14 down,
// that is four text columns and one text row, so cell (1, 3) starts at (96, 14).
void cell_outline(Machine& m, int i, int j) {
  m.page().box(32 * j, 14 * i, 32 * j + 29, 14 * i + 14, kFrameColour);
}

// Text on the cell's row paints over its bottom edge, which lies on the row's last pixel row.
void cell_bottom_edge(Machine& m, int i, int j) {
  m.page().line(32 * j, 14 * i + 14, 32 * j + 29, 14 * i + 14, kFrameColour);
}

void draw_chart_frame(Machine& m, const ChartGeometry& g, float department_count) {
  m.page().set_region(g.area);
  for (int j = 0; j < g.rows; ++j) {
    // Row i is department i + 1 and column j department j + 2, so i <= j gives each pair one cell:
    // five departments make 4 rows and 10 cells.
    for (int i = 0; i <= j; ++i) cell_outline(m, i, j);
  }
  m.console().set_colour(kFrameColour);
  const int last = whole_departments(department_count);
  for (int k = 2; k <= last; ++k) {
    m.console().locate(g.header_row(), g.header_column(k));
    m.console().write_number(static_cast<float>(k));
  }
}

// Returns only once the code has a nonzero rank, which is what lets confirm turn it into a value.
// The reply is stored before it is judged, so a refused one stays in the table until the next
// reply replaces it.
void ask_cell(Machine& m, const ChartGeometry& g, Table<std::string>& letters, int i, int j) {
  while (true) {
    m.console().set_colour(kReplyColour);
    const std::string reply = in_capitals(read_reply_at(m, g.reply_row(i), g.reply_column(j)));
    letters(i, j) = reply;
    if (closeness_rank(reply) != 0) break;
    blanks_at(m, g.reply_row(i), g.reply_column(j), 2);
    cell_bottom_edge(m, i, j);
    m.tone(2000, 0.2F);
  }
  cell_bottom_edge(m, i, j);
}

void first_pass(Machine& m, const ChartGeometry& g, Table<std::string>& letters) {
  for (int i = 0; i < g.rows; ++i) {
    m.console().set_colour(kFrameColour);
    m.console().locate(g.reply_row(i), g.label_column(i));
    m.console().write_number(static_cast<float>(i + 1));
    for (int j = i; j < g.rows; ++j) ask_cell(m, g, letters, i, j);
  }
}

void write_box(Machine& m, int colour, const char* middle) {
  m.console().set_colour(colour);
  write_at(m, 21, kBoxColumn, kBoxTop);
  write_at(m, 22, kBoxColumn, middle);
  write_at(m, 23, kBoxColumn, kBoxBottom);
}

// A department number of the modification box: the reading of at most its first five
// characters, asked again until `fits` accepts it. A refused reply is wiped by writing the box's
// middle line again (with the first number, when it is the second that is asked).
int ask_department_number(Machine& m, int column, const std::string& first_shown,
                          const auto& fits) {
  while (true) {
    m.console().set_colour(kReplyColour);
    const std::string reply = read_reply_at(m, 22, column);
    const float value = read_number(std::string_view(reply).substr(0, 5)).value;
    if (fits(value)) return static_cast<int>(value);
    m.console().set_colour(kFrameColour);
    write_at(m, 22, kBoxColumn, kModifyMiddle);
    if (!first_shown.empty()) {
      m.console().set_colour(kReplyColour);
      write_at(m, 22, kFirstNumberColumn, first_shown);
    }
  }
}

// The second department must be higher than the first, which keeps the pair on the triangle: 2 and
// 5 give cell (1, 3). With a count of 5.5 the first may be 1 to 4 and the second at most 5, the
// departments the chart shows.
void modify_one_pair(Machine& m, const ChartGeometry& g, Table<std::string>& letters,
                     float department_count) {
  write_box(m, kFrameColour, kModifyMiddle);
  const auto whole = [](float v) { return v == nearest_whole(v); };
  const int first = ask_department_number(m, kFirstNumberColumn, "", [&](float v) {
    return whole(v) && v >= 1 && v <= department_count - 1;
  });
  const int second = ask_department_number(
      m, kSecondNumberColumn, std::to_string(first),
      [&](float v) { return whole(v) && v > static_cast<float>(first) && v <= department_count; });
  ask_cell(m, g, letters, first - 1, second - 2);
}

float value_of(const std::string& code) {
  return kClosenessValues[static_cast<std::size_t>(closeness_rank(code))];  // "-" gives 0
}

void confirm(Table<float>& values, const Table<std::string>& letters, float department_count) {
  const int n = whole_departments(department_count);
  Table<std::string> work(n, n);
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) work(a, b) = letters(a - 1, b - 2);
  }
  for (int a = 1; a <= n; ++a) work(a, a) = "-";
  // Both halves must agree before values are taken: the loop below visits (a, b) and (b, a), and
  // the later visit overwrites what the earlier one wrote.
  for (int a = 1; a <= n; ++a) {
    for (int b = a + 1; b <= n; ++b) work(b, a) = work(a, b);
  }
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      values(a, b) = value_of(work(a, b));
      values(b, a) = values(a, b);
    }
  }
}

}  // namespace

void chart_screen(Machine& m, Table<float>& closeness_value_chart,
                  Table<std::string>& closeness_letter_chart, float department_count) {
  const ChartGeometry g = chart_geometry(department_count);
  draw_fixed_parts(m);
  draw_chart_frame(m, g, department_count);
  first_pass(m, g, closeness_letter_chart);
  // The prompt and the modification box share rows 21 to 23, so each covers the other as the loop
  // goes round.
  while (true) {
    m.tone(300, 0.2F);
    const int key = read_one_of(m, {kBackspace, kSpace}, [&m] { write_box(m, 12, kPromptMiddle); });
    if (key == kSpace) break;
    modify_one_pair(m, g, closeness_letter_chart, department_count);
  }
  confirm(closeness_value_chart, closeness_letter_chart, department_count);
}

}  // namespace kovir
