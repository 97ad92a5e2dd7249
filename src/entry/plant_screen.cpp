/*
 * Asks the plant and run parameters one after another, repeating each question until its reply is
 * accepted, and stores them in the records. The order matters: the width is judged against the
 * stored length, and the unit-square side against length, width and department count together.
 * Accepting the count sizes the department arrays and charts, and accepting the side sizes the
 * layout grids. The closing key then decides whether the caller goes on, quits or starts again.
 */
#include "entry/plant_screen.h"

#include <cctype>
#include <cmath>
#include <string>

#include "entry/entry_rules.h"
#include "entry/plant_ground.h"
#include "shell/numbers.h"
#include "shell/panels.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

constexpr int kPanelColour = kYellowPanelColour;
constexpr int kTextColour = kBrightBlueScreen.text;
constexpr int kBackground = kBrightBlueScreen.background;

constexpr const char* kPlantLabel =
    " Plant  Ground   Dimentions :     Length:               Width:";
constexpr const char* kCountLabel = " How  Many  Departments ?";
constexpr const char* kDegreeLabel = " Minimum  Degree  of  Relationship  (Default=A) :";
constexpr const char* kRatingLabel = " Minimum  Total  Closeness  Rating  (Default=0) :";
constexpr const char* kLayoutsLabel = " How  Many  Layouts  in  Each  Iteration ?";
constexpr const char* kSideLabel = " Unit  Square's  Side  Size  (Default =10) ?";

struct Field {
  int label_row;
  int reply_row;  // where the reply is first asked
  int reply_column;
};
constexpr Field kLength{13, 13, 49};
constexpr Field kWidth{13, 13, 70};
constexpr Field kCount{15, 15, 33};
constexpr Field kDegree{17, 17, 57};
constexpr Field kRating{19, 19, 57};
constexpr Field kLayouts{21, 21, 50};
constexpr Field kSide{23, 23, 52};
constexpr int kLabelColumn = 7;

struct Message {
  const char* upper;
  const char* lower;
};
// Both messages are 20 columns wide in each line, so the closing prompt fully covers a refusal
// still standing in the same place.
constexpr Message kImproperSize{"   Improper Size!   ", " ◄══ Enter Another  "};
constexpr Message kClosingPrompt{"    <Esc = Quit>    ", " <BackSpc = Modify> "};

// The text colour is put back at the end because the side may be asked again right after a
// refusal, with its label and reply in the usual colour.
void show_message(Machine& m, const Message& message) {
  m.page().fill_box(440, 290, 600, 317, 12);
  m.set_colours(15, kBackground);
  write_at(m, 22, 57, message.upper);
  write_at(m, 23, 57, message.lower);
  m.console().set_colour(kTextColour);
}

// The strip ends at x = 45, while labels start at column 7, which is pixel 48, so refilling it
// leaves them untouched.
void refill_margin_strip(Machine& m) {
  m.page().fill_box(kYellowPanel.x1, kYellowPanel.y1, 45, kYellowPanel.y2, kPanelColour);
}

std::string ask(Machine& m, const Field& field) {
  return read_reply_at(m, field.reply_row, field.reply_column);
}

// The blanks go to the row the reply was typed on: the row above the cursor that reading it
// left at the start of the next row. After "Redo from start" that is lower than the field's row.
void erase(Machine& m, const Field& field, int blanks) {
  blanks_at(m, m.console().row() - 1, field.reply_column, blanks);
}

void label(Machine& m, const Field& field, const char* text) {
  write_line_at(m, field.label_row, kLabelColumn, text);
}

// Screen start, plant length and plant width. A refused length starts the screen again.
void ask_plant_ground(Machine& m, Records& r) {
  while (true) {
    fill_yellow_panel(m.page());
    m.set_colours(kTextColour, kBackground);
    label(m, kLength, kPlantLabel);
    // Writing the label paints the text background across its blanks too. These two boxes put the
    // panel colour back in the gaps before and after "Length:"; pixel rows 168 to 181 are text row
    // 13.
    m.page().fill_box(375, 168, 489, 181, kPanelColour);
    m.page().fill_box(279, 168, 317, 181, kPanelColour);
    const std::string reply = ask(m, kLength);
    if (reply.empty()) continue;
    // Just the first eight characters count: 123456789 is read as 12345678.
    const NumberReading length =
        read_number(std::string_view(reply).substr(0, kPlantReplyCharacters));
    if (!starts_with_digit_1_to_9(reply) || !length.in_range) {
      erase(m, kLength, 2);
      continue;
    }
    r.plant_length = length.value;
    break;
  }
  // An empty width is asked again in place, while an empty length redraws the whole screen. The
  // size test comes before the first-digit test and wipes more: for a length of 100, a reply of
  // 250 gets four blanks and a reply of 0 gets two.
  while (true) {
    const std::string reply = ask(m, kWidth);
    if (reply.empty()) continue;
    const NumberReading width =
        read_number(std::string_view(reply).substr(0, kPlantReplyCharacters));
    r.plant_width = width.value;
    if (!width.in_range || !width_accepted(width.value, r.plant_length)) {
      erase(m, kWidth, 4);
      continue;
    }
    if (!starts_with_digit_1_to_9(reply)) {
      erase(m, kWidth, 2);
      continue;
    }
    break;
  }
  refill_margin_strip(m);
}

void ask_department_count(Machine& m, Records& r) {
  label(m, kCount, kCountLabel);
  while (true) {
    const std::string reply = ask(m, kCount);
    const float count = read_number(reply).value;
    r.department_count = count;
    if (!department_count_accepted(count) || !starts_with_digit_1_to_9(reply)) {
      erase(m, kCount, 2);
      continue;
    }
    break;
  }
  refill_margin_strip(m);
  // Departments are numbered from 1, so the arrays get one element more and element 0 stands for
  // no department. The count is rounded here, not cut: 4.6 gives room for 5 and 4.4 for 4, never
  // less than the whole part. Assigning afresh also clears what an earlier pass through the screen
  // left.
  const int n = nearest_index(r.department_count);
  const auto size = static_cast<std::size_t>(n) + 1;
  r.department_areas.assign(size, 0.0F);
  r.unit_square_counts.assign(size, 0.0F);
  r.placement_order.assign(size, 0.0F);
  r.closeness_letter_chart = Table<std::string>(n, n);
  r.closeness_value_chart = Table<float>(n, n);
}

void ask_minimum_degree(Machine& m, Records& r) {
  while (true) {
    label(m, kDegree, kDegreeLabel);
    std::string reply = ask(m, kDegree);
    if (reply.empty()) reply.push_back('A');
    // Turns away digits and most punctuation before the code is looked up; small letters pass and
    // are capitalised below. The cast keeps characters above 127 from comparing as negative
    // numbers.
    if (static_cast<unsigned char>(reply[0]) < 'A') {
      erase(m, kDegree, 2);
      continue;
    }
    reply = in_capitals(reply);
    refill_margin_strip(m);
    const int rank = closeness_rank(reply);
    if (rank == 0) {
      erase(m, kDegree, 2);
      continue;
    }
    r.minimum_degree_rank = static_cast<float>(rank);
    r.closeness_value_table = kClosenessValues;
    return;
  }
}

// A typed 0 is refused by the first-digit test, so a rating of 0 is chosen by pressing Enter
// alone. Element 0 is the threshold of the first iteration; generation fills in the later ones.
void ask_minimum_rating(Machine& m, Records& r) {
  label(m, kRating, kRatingLabel);
  while (true) {
    const std::string reply = ask(m, kRating);
    if (reply.empty()) {
      r.rating_thresholds[0] = 0;
      return;
    }
    const NumberReading rating = read_number(reply);
    if (!starts_with_digit_1_to_9(reply) || !rating.in_range) {
      erase(m, kRating, 2);
      continue;
    }
    r.rating_thresholds[0] = rating.value;
    refill_margin_strip(m);
    return;
  }
}

void ask_layouts_per_iteration(Machine& m, Records& r) {
  while (true) {
    label(m, kLayouts, kLayoutsLabel);
    const std::string reply = ask(m, kLayouts);
    if (reply.empty()) {
      r.layouts_per_iteration = 1;
      return;
    }
    const NumberReading layouts = read_number(reply);
    if (!starts_with_digit_1_to_9(reply) || !layouts.in_range) {
      erase(m, kLayouts, 2);
      continue;
    }
    r.layouts_per_iteration = layouts.value;
    refill_margin_strip(m);
    return;
  }
}

void ask_unit_square_side(Machine& m, Records& r) {
  while (true) {
    label(m, kSide, kSideLabel);
    const std::string reply = ask(m, kSide);
    // The default has to fit the plant like any typed side: for a plant of 105 by 50 it is
    // refused, since 10 does not divide 105.
    float side = 10;
    bool in_range = true;
    if (!reply.empty()) {
      if (!starts_with_digit_1_to_9(reply)) {
        erase(m, kSide, 2);
        continue;
      }
      const NumberReading reading = read_number(reply);
      in_range = reading.in_range;
      side = reading.value;
      refill_margin_strip(m);
      // A reply can start with a digit from 1 to 9 and still read as 0 when its value is too
      // small; it then counts as the default.
      if (side == 0) side = 10;
    }
    if (!in_range ||
        plant_fit({r.plant_length, r.plant_width, side}, r.department_count) != PlantFit::Fits) {
      m.tone(700, 0.2F);
      erase(m, kSide, 2);
      show_message(m, kImproperSize);
      continue;
    }
    r.unit_square_side = side;
    r.grid_columns = r.plant_length / side;
    r.grid_rows = r.plant_width / side;
    const int rows = nearest_index(r.grid_rows);
    const int columns = nearest_index(r.grid_columns);
    // Rows come first: 200 by 100 with a side of 10 gives 20 columns and 10 rows, hence a table of
    // 10 by 20. Both grids need the same size because generation copies one into the other cell
    // for cell.
    r.layout_grid = Table<LayoutCell>(rows, columns);
    r.best_layout = Table<LayoutCell>(rows, columns);
    return;
  }
}

PlantOutcome closing_prompt(Machine& m) {
  show_message(m, kClosingPrompt);
  // Enter is accepted although the prompt names just Esc and Backspace; it is the key that goes
  // on.
  const int key = read_one_of(m, {kEnter, kEsc, kBackspace});
  if (key == kEsc) return PlantOutcome::Quit;
  if (key == kBackspace) return PlantOutcome::Restart;
  m.tone(1000, 0.1F);
  return PlantOutcome::GoOn;
}

}  // namespace

PlantOutcome plant_screen(Machine& m, Records& records) {
  ask_plant_ground(m, records);
  ask_department_count(m, records);
  ask_minimum_degree(m, records);
  ask_minimum_rating(m, records);
  ask_layouts_per_iteration(m, records);
  ask_unit_square_side(m, records);
  return closing_prompt(m);
}

}  // namespace kovir
