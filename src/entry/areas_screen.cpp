#include "entry/areas_screen.h"

#include <cmath>
#include <string>

#include "entry/entry_rules.h"
#include "shell/numbers.h"
#include "shell/panels.h"
#include "shell/records.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

constexpr int kQuestionColour = 11;
constexpr int kReplyColour = 14;
constexpr int kGaugeColour = 14;
constexpr int kReadoutColour = 10;
constexpr int kTextColour = kBlueScreen.text;
constexpr int kBackground = kBlueScreen.background;
constexpr int kMessageRow = 23;
constexpr int kEraseColumn = 25;

constexpr const char* kTooSmall = "    CAN NOT OCCUPY A UNIT SQUARE!     ";
constexpr const char* kNoVacancy = "No Vacancy For Next Dep.s - TRY AGAIN!";
constexpr const char* kExceeds = "         EXCEEDS LAND AREA !!         ";
constexpr const char* kClosingPrompt = "<MODIFY = BckSpc>   <Continue = Spc>";

struct Segment {
  bool is_box;
  int x1, y1, x2, y2;
};
// The land-use gauge: a small open box with its lid and the read-out box below, drawn in order.
constexpr Segment kGauge[] = {
    {true, 260, 29, 300, 50},  {false, 262, 29, 258, 27}, {false, 300, 29, 296, 27},
    {false, 262, 50, 258, 48}, {false, 257, 27, 296, 27}, {false, 257, 27, 257, 48},
    {false, 253, 34, 253, 41}, {false, 253, 34, 257, 31}, {false, 253, 41, 257, 46},
    {true, 253, 52, 307, 64},  {false, 245, 46, 245, 58}, {false, 245, 46, 253, 51},
    {false, 245, 58, 253, 63}, {false, 245, 46, 254, 46}, {false, 307, 52, 301, 48},
};

void draw_frame(Machine& m) {
  m.set_mode(PageMode::Small);
  m.page().remove_region();
  m.clear_screen();
  m.set_colours(kTextColour, kBackground);
  m.page().box(0, 0, 319, 199, kTextColour);
  m.page().box(50, 5, 265, 17, 11);
  m.console().set_colour(kTextColour);
  write_line_at(m, 2, 8, "DATAS OF DEPARTMENTS AREAS");
  m.console().new_line();
  m.console().new_line();
}

// The share of the plant that the departments so far use, in tenths of a percent. For a plant so
// large that a thousand times its area is beyond single precision the share is worked out from
// the grid's columns and rows instead, so that it never reads as "nan".
float land_used_tenths(float used_total, const PlantGround& plant) {
  const float side = plant.unit_square_side;
  const float x = 1000.0F * used_total * side * side / (plant.length * plant.width);
  if (std::isfinite(x)) return x;
  return 1000.0F * used_total / (plant.grid_columns() * plant.grid_rows());
}

void show_land_use(Machine& m, float used_total, const PlantGround& plant) {
  for (const Segment& s : kGauge) {
    if (s.is_box) {
      m.page().box(s.x1, s.y1, s.x2, s.y2, kGaugeColour);
    } else {
      m.page().line(s.x1, s.y1, s.x2, s.y2, kGaugeColour);
    }
  }
  m.console().set_colour(kReadoutColour);
  write_at(m, 5, 34, "LAND");
  write_at(m, 6, 34, "USED");
  const float x = land_used_tenths(used_total, plant);
  const float whole = std::floor(x);
  if (whole > 1000) return;  // the read-out keeps its text
  if (whole == 1000) {
    write_at(m, 8, 33, "% 100 ");
    return;
  }
  write_at(m, 8, 33, "%");
  write_at(m, 8, 34, fixed_field(nearest_whole(x) / 10.0F, 5, 1));
}

void show_message_and_wait(Machine& m, const char* message) {
  m.console().set_colour(14);
  write_at(m, kMessageRow, 2, message);
  m.read_key();
  blanks_at(m, kMessageRow, 2, 38);
}

enum class Asked { Accepted, Restart };

// Asks department i on its row until it is accepted, or the plant is full too early. The capacity
// is the plant's whole unit squares, so that the departments accepted can always be laid out.
Asked ask_department(Machine& m, int i, int row, float department_count, float& area,
                     float& squares, float& used_total, const PlantGround& plant) {
  const float capacity = plant.whole_squares();
  const float side = plant.unit_square_side;
  while (true) {
    m.console().set_colour(kQuestionColour);
    m.console().locate(row, 2);
    m.console().write(" AREA OF DEPARTMENT");
    m.console().write_number(static_cast<float>(i));
    m.console().write(":");
    m.console().set_colour(kReplyColour);
    m.console().write(" ");
    const std::string reply = m.console().read_line();
    if (reply.empty()) continue;
    const NumberReading reading = read_number(reply);
    // An area beyond the single-precision range is refused like a reply that is no number.
    if (!starts_with_digit_1_to_9(reply) || !reading.in_range) {
      blanks_at(m, row, kEraseColumn, 6);
      continue;
    }
    area = reading.value;
    squares = unit_squares_of(area, side);
    // A vast refused area would swallow the total in single precision: it goes back to this.
    const float total_before = used_total;
    used_total += squares;
    show_land_use(m, used_total, plant);
    switch (area_verdict(i, department_count, squares, used_total, capacity)) {
      case AreaVerdict::TooSmall:
        show_message_and_wait(m, kTooSmall);
        blanks_at(m, row, kEraseColumn, 6);
        continue;
      case AreaVerdict::NoVacancy:
        m.tone(440, 0.2F);
        show_message_and_wait(m, kNoVacancy);
        return Asked::Restart;
      case AreaVerdict::Exceeds:
        used_total = total_before;
        show_message_and_wait(m, kExceeds);
        blanks_at(m, row, kEraseColumn, 6);
        continue;
      case AreaVerdict::Accepted:
        return Asked::Accepted;
    }
  }
}

// One pass over all departments; false when the screen must start again.
bool ask_all_departments(Machine& m, float department_count, std::vector<float>& areas,
                         std::vector<float>& counts, const PlantGround& plant) {
  float used_total = 0;
  int row = 5;
  const int last = whole_departments(department_count);
  for (int i = 1; i <= last; ++i) {
    ++row;
    const auto at = static_cast<std::size_t>(i);
    if (ask_department(m, i, row, department_count, areas[at], counts[at], used_total, plant) ==
        Asked::Restart) {
      return false;
    }
  }
  return true;
}

}  // namespace

void areas_screen(Machine& m, const PlantGround& plant, float department_count,
                  std::vector<float>& department_areas, std::vector<float>& unit_square_counts) {
  while (true) {
    draw_frame(m);
    if (!ask_all_departments(m, department_count, department_areas, unit_square_counts, plant)) {
      continue;
    }
    m.tone(512, 0.2F);
    const int key = read_one_of(m, {kSpace, kBackspace}, [&m] {
      m.console().set_colour(12);
      write_at(m, 23, 3, kClosingPrompt);
    });
    if (key == kSpace) return;
  }
}

}  // namespace kovir
