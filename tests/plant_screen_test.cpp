/*
 * Runs the parameters screen by itself on scripted keys and checks what it leaves on the page, in
 * the records and among the tones. A PlantRun has finished its replay once it is constructed, so a
 * test types keys and then reads the results. When the keys run out inside a field or at the
 * closing prompt, the state at that moment is what is tested. Most refusals are therefore
 * recognised by blanks over the reply, by the next label still missing, or by records not yet
 * filled.
 */
#include "entry/plant_screen.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

// The parameters screen alone, on the page as the start-up leaves it.
struct PlantRun {
  // The records and the outcome stand before the session because members are constructed in this
  // order and the session's function writes to both while the session is being constructed.
  Records records;
  // Empty as long as plant_screen has not returned, which tells a run still waiting for a key from
  // one that ended.
  std::optional<PlantOutcome> outcome;
  ReplaySession session;

  // The page is filled with colour 11 first, so a test can tell what the screen painted from what
  // it left alone.
  explicit PlantRun(std::string_view keys)
      : session(keys, [this](Machine& m) {
          m.page().fill_box(0, 0, 650, 380, 11);
          outcome = plant_screen(m, records);
        }) {}
  std::string text(int row, int column, int length) const {
    return session.text(row, column, length);
  }
  std::vector<float> tone_frequencies() const { return session.tone_frequencies(); }
};

// The spelling is the one the screen shows. The first 28 characters end just before the colon, and
// the first box begins at column 36.
constexpr const char* kPlantLabel =
    " Plant  Ground   Dimentions :     Length:               Width:";

TEST(PlantScreen, AllFieldsWithTheirDefaultsReachTheClosingPrompt) {
  PlantRun run("100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}");
  // The two yellow boxes over the label's blank stretches leave its words standing.
  EXPECT_EQ(run.text(13, 7, 28), std::string(kPlantLabel).substr(0, 28));
  // A cell filled with the panel's colour reads as a full block. Further down, blocks where a
  // label belongs mean that the label has not been written yet.
  EXPECT_EQ(run.text(13, 36, 4), "████");
  EXPECT_EQ(run.text(13, 41, 6), "Length");
  EXPECT_EQ(run.text(13, 63, 6), "Width:");
  EXPECT_EQ(run.text(13, 49, 3), "100");
  EXPECT_EQ(run.text(13, 70, 2), "60");
  EXPECT_EQ(run.text(15, 7, 25), " How  Many  Departments ?");
  EXPECT_EQ(run.text(17, 7, 49), " Minimum  Degree  of  Relationship  (Default=A) :");
  EXPECT_EQ(run.text(19, 7, 49), " Minimum  Total  Closeness  Rating  (Default=0) :");
  EXPECT_EQ(run.text(21, 7, 42), " How  Many  Layouts  in  Each  Iteration ?");
  EXPECT_EQ(run.text(23, 7, 44), " Unit  Square's  Side  Size  (Default =10) ?");
  EXPECT_EQ(run.text(22, 57, 20), "    <Esc = Quit>    ");
  EXPECT_EQ(run.text(23, 57, 20), " <BackSpc = Modify> ");
  const Page& page = run.session.page();
  EXPECT_EQ(run.session.screen().glyph_colour(22, 61), 15);  // white on bright blue
  EXPECT_EQ(page.display_colour_of(0), 9);
  EXPECT_EQ(page.pixel(440, 290), 12);  // the message box's red rim
  EXPECT_EQ(page.pixel(440, 317), 12);
  EXPECT_EQ(page.pixel(600, 290), 12);
  EXPECT_EQ(page.pixel(20, 200), 14);   // the yellow panel
  EXPECT_EQ(page.pixel(300, 170), 14);  // the stretch between "Dimentions :" and "Length:"
  EXPECT_EQ(page.pixel(456, 170), 14);  // and between "Length:" and "Width:"
  EXPECT_EQ(page.pixel(300, 100), 11);  // the title part of the page is untouched
  EXPECT_EQ(run.session.screen().glyph_colour(13, 49), 14);  // replies echo in yellow

  const Records& r = run.records;
  EXPECT_EQ(r.plant_length, 100);
  EXPECT_EQ(r.plant_width, 60);
  EXPECT_EQ(r.department_count, 5);
  EXPECT_EQ(r.minimum_degree_rank, 1);
  EXPECT_EQ(r.rating_thresholds[0], 0);
  EXPECT_EQ(r.layouts_per_iteration, 1);
  EXPECT_EQ(r.unit_square_side, 10);
  // The grid follows from the replies: 100 / 10 = 10 columns and 60 / 10 = 6 rows. The layout
  // grids take their last row and column from it.
  EXPECT_EQ(r.grid_columns, 10);
  EXPECT_EQ(r.grid_rows, 6);
  EXPECT_EQ(r.layout_grid.last_row(), 6);
  EXPECT_EQ(r.layout_grid.last_column(), 10);
  EXPECT_EQ(r.best_layout.last_column(), 10);
  // Five departments give six elements, because the areas are counted from 0 to the department
  // count.
  EXPECT_EQ(r.department_areas.size(), 6U);
  EXPECT_EQ(r.closeness_value_chart.last_row(), 5);
  EXPECT_EQ(r.closeness_value_table[6], -1024);
  // The records are filled before the closing prompt is answered, so they can be read although
  // there is no outcome.
  EXPECT_FALSE(run.outcome.has_value());  // still waiting at the prompt
}

TEST(PlantScreen, TheInputCursorStandsAfterTheReplyInItsColour) {
  // The reply begins at column 33, so "12" fills columns 33 and 34 and leaves the cursor at 35;
  // Left brings it back to 34.
  PlantRun run("100{Enter}60{Enter}12{Left}");
  const auto& cursor = run.session.backend().input_cursor();
  ASSERT_TRUE(cursor.has_value());  // the department count is being read
  EXPECT_EQ(cursor->row, 15);
  EXPECT_EQ(cursor->column, 34);  // on the "2", after Left
  EXPECT_EQ(cursor->colour, 14);
  PlantRun prompt("100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_FALSE(prompt.session.backend().input_cursor().has_value());  // none at the prompt
}

TEST(PlantScreen, TheClosingPromptKeys) {
  const struct {
    const char* keys;
    PlantOutcome outcome;
    // Tones of the whole run, fields included. The 0 for Esc and Backspace thus also shows that
    // seven accepted replies make no sound.
    std::size_t tones;
  } cases[] = {
      {"{Enter}", PlantOutcome::GoOn, 1},
      {"{Esc}", PlantOutcome::Quit, 0},
      {"{Backspace}", PlantOutcome::Restart, 0},
      {"x{Up}{Space}{F1}{Enter}", PlantOutcome::GoOn, 1},
  };
  // After the 5, the four Enters take the defaults of the minimum degree, the rating, the layouts
  // and the side, so the key under test is the first one the closing prompt gets. Keys without a
  // meaning there, as in the last case, are passed over until Enter.
  for (const auto& c : cases) {
    PlantRun run(std::string("100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}{Enter}") + c.keys);
    ASSERT_TRUE(run.outcome.has_value()) << c.keys;
    EXPECT_EQ(*run.outcome, c.outcome) << c.keys;
    ASSERT_EQ(run.session.backend().tones().size(), c.tones) << c.keys;
    if (c.tones == 1) {
      EXPECT_FLOAT_EQ(run.session.backend().tones()[0].frequency_hz, 1000);
      EXPECT_FLOAT_EQ(run.session.backend().tones()[0].duration_ticks, 0.1F);
    }
  }
}

// Both sides of the plant must be multiples of the unit square's side, after rounding to whole
// numbers. 25 divides 100 but not 60, and 1E-3 rounds to 0. 1E39 is beyond single precision, whose
// largest value is about 3.4E38. "10abc" counts as 10, since text after the number is ignored.
TEST(PlantScreen, SidesThatDoNotDivideThePlantAreImproper) {
  const struct {
    const char* side;
    bool fits;
    float columns;
    float rows;
  } cases[] = {{"", true, 10, 6},     {"20", true, 5, 3},     {"7", false, 0, 0},
               {"25", false, 0, 0},   {"0", false, 0, 0},     {"1E-3", false, 0, 0},
               {"1E39", false, 0, 0}, {"10abc", true, 10, 6}, {"0.9", false, 0, 0}};
  for (const auto& c : cases) {
    PlantRun run(std::string("100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}") + c.side +
                 "{Enter}");
    if (c.fits) {
      EXPECT_EQ(run.text(22, 57, 20), "    <Esc = Quit>    ") << c.side;
      EXPECT_EQ(run.records.grid_columns, c.columns) << c.side;
      EXPECT_EQ(run.records.grid_rows, c.rows) << c.side;
      EXPECT_EQ(run.tone_frequencies(), std::vector<float>{}) << c.side;
      // This also keeps the empty reply away from the first-character test below.
      continue;
    }
    // The two kinds of refusal differ: a bad first character just has the side asked again, while
    // a number that does not fit brings the message and a 700 Hz tone.
    const bool first_char_refused = c.side[0] == '0';
    if (first_char_refused) {  // "0" and "0.9" fail the first-character test: silent
      EXPECT_EQ(run.tone_frequencies(), std::vector<float>{}) << c.side;
      continue;
    }
    EXPECT_EQ(run.text(22, 57, 20), "   Improper Size!   ") << c.side;
    EXPECT_EQ(run.text(23, 57, 20), " ◄══ Enter Another  ") << c.side;
    // Column 52 is where the side's reply begins; the refused reply is blanked there.
    EXPECT_EQ(run.text(23, 52, 2), "  ") << c.side;
    EXPECT_EQ(run.tone_frequencies(), std::vector<float>{700}) << c.side;
    EXPECT_FLOAT_EQ(run.session.backend().tones()[0].duration_ticks, 0.2F);
    // A refused side must leave the grids unallocated, because their size depends on it.
    EXPECT_FALSE(run.records.layout_grid.allocated()) << c.side;
  }
}

TEST(PlantScreen, TheImproperMessageStaysUntilTheClosingPromptReplacesIt) {
  // 7 and 25 are refused, one tone each, and 20 is accepted with 100 / 20 = 5 columns.
  PlantRun run("100{Enter}60{Enter}5{Enter}{Enter}{Enter}{Enter}7{Enter}25{Enter}20{Enter}");
  EXPECT_EQ(run.text(22, 57, 20), "    <Esc = Quit>    ");
  EXPECT_EQ(run.tone_frequencies(), (std::vector<float>{700, 700}));
  EXPECT_EQ(run.records.grid_columns, 5);
  EXPECT_EQ(run.session.screen().glyph_colour(23, 8), 14);  // the label asked again is yellow
}

// A layout is drawn with at most 118 columns and 100 rows, and each department needs a square of
// its own. The cases stand on both sides of these limits: 1180 / 10 = 118 passes and 1190 / 10 =
// 119 does not, and two squares do for two departments but not for three.
TEST(PlantScreen, PlantsTheLayoutScreensCannotDrawAreImproper) {
  const struct {
    const char* keys;
    bool fits;
  } cases[] = {
      {"1180{Enter}100{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}", true},
      {"1190{Enter}100{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}", false},   // 119 columns
      {"1100{Enter}1010{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}", false},  // 101 rows
      {"99999999{Enter}9{Enter}2{Enter}{Enter}{Enter}{Enter}1{Enter}", false},
      {"20{Enter}10{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}", false},  // 2 squares, 3 deps
      {"20{Enter}10{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}", true},
  };
  for (const auto& c : cases) {
    PlantRun run(c.keys);
    // Compares two truth values, so a plant wrongly accepted fails the test just as one wrongly
    // refused does.
    EXPECT_EQ(run.text(22, 57, 20) == "    <Esc = Quit>    ", c.fits) << c.keys;
    EXPECT_EQ(run.records.layout_grid.allocated(), c.fits) << c.keys;
  }
}

TEST(PlantScreen, PlantsWhoseWholeSquaresOrAreaDoNotFitAreImproper) {
  const struct {
    const char* keys;
    bool fits;
  } cases[] = {
      // 10.049 x 1.049 squares: 10 whole ones, although the product rounds to 11.
      {"100.49{Enter}10.49{Enter}11{Enter}{Enter}{Enter}{Enter}{Enter}", false},
      {"100.49{Enter}10.49{Enter}10{Enter}{Enter}{Enter}{Enter}{Enter}", true},
      // 2.5 departments need 3 squares: with 2 the second department would fill the plant with
      // departments still to come, for ever.
      {"20{Enter}10{Enter}2.5{Enter}{Enter}{Enter}{Enter}{Enter}", false},
      {"30{Enter}10{Enter}2.5{Enter}{Enter}{Enter}{Enter}{Enter}", true},
      // A length times width beyond single precision.
      {"2E19{Enter}2E19{Enter}2{Enter}{Enter}{Enter}{Enter}1E19{Enter}", false},
      {"2E18{Enter}2E18{Enter}2{Enter}{Enter}{Enter}{Enter}1E18{Enter}", true},
  };
  // In the last two cases the grid is 2 x 2 either way, so the area alone decides: 2E19 squared is
  // 4E38, above the single precision limit of about 3.4E38, while 2E18 squared is 4E36.
  for (const auto& c : cases) {
    PlantRun run(c.keys);
    EXPECT_EQ(run.text(22, 57, 20), c.fits ? "    <Esc = Quit>    " : "   Improper Size!   ")
        << c.keys;
    EXPECT_EQ(run.records.layout_grid.allocated(), c.fits) << c.keys;
  }
}

// A reply with a comma is refused with "Redo from start" on the next row and read again at the
// start of the row below; a refusal of that reply blanks its own row at the field's column.
TEST(PlantScreen, AfterRedoFromStartTheBlanksGoToTheReplysOwnRow) {
  const struct {
    const char* keys;
    // The row of "Redo from start". The field stands one row above it and the new reply one row
    // below, so the department count on row 15 gives rows 15, 16 and 17.
    int redo_row;
    int column;
    const char* first_reply;  // still standing on the field's row
    // A width beyond the length is covered by four blanks, the other refusals here by two.
    int blanks;
  } cases[] = {
      {"100{Enter}60{Enter}1,2{Enter}abc{Enter}", 16, 33, "1,2", 2},
      {"100{Enter}1,2{Enter}1200{Enter}", 14, 70, "1,2", 4},
      {"100{Enter}60{Enter}5{Enter}{Enter}4,5{Enter}-1{Enter}", 20, 57, "4,5", 2},
  };
  for (const auto& c : cases) {
    PlantRun run(c.keys);
    const int field_row = c.redo_row - 1;
    const int reply_row = c.redo_row + 1;
    EXPECT_EQ(run.text(c.redo_row, 1, 15), "Redo from start") << c.keys;
    EXPECT_EQ(run.text(field_row, c.column, 3), c.first_reply) << c.keys;
    for (int k = 0; k < c.blanks; ++k) {
      // The new reply is typed from column 1, so it does not reach the field's column. A text cell
      // that reads as a blank there was written by the refusal and is not left over from the panel
      // or the typing.
      EXPECT_TRUE(run.session.screen().is_text_cell(reply_row, c.column + k))
          << c.keys << ": no blank at row " << reply_row << ", column " << c.column + k;
      EXPECT_EQ(run.text(reply_row, c.column + k, 1), " ") << c.keys;
    }
  }
}

TEST(PlantScreen, LengthAndWidthRefusals) {
  // An empty or non-digit length starts the screen again; width refusals ask the width again.
  PlantRun a("{Enter}abc{Enter}100{Enter}120{Enter}0{Enter}{Enter}100{Enter}");
  EXPECT_EQ(a.records.plant_length, 100);
  EXPECT_EQ(a.records.plant_width, 100);  // equal to the length is accepted
  EXPECT_EQ(a.text(15, 7, 25), " How  Many  Departments ?");

  PlantRun wider("100{Enter}1200{Enter}");
  EXPECT_EQ(wider.text(13, 70, 4), "    ");  // 4 blanks over a width beyond the length
  // The first character decides: a reply that begins with 0 is refused although its value, 0.5, is
  // above zero.
  PlantRun zero("100{Enter}0.5xyz{Enter}");
  EXPECT_EQ(zero.text(13, 70, 5), "  5xy");  // only 2 blanks: the rest stays visible
  EXPECT_EQ(zero.text(15, 7, 3), "███");     // still asking the width

  PlantRun ten_digits("1234567890{Enter}");
  // Whole numbers up to 16777216 are exact in single precision, so the eight digits can be
  // compared without a tolerance.
  EXPECT_EQ(ten_digits.records.plant_length, 12345678);  // the first 8 characters only
  PlantRun huge("9E99{Enter}");
  EXPECT_EQ(huge.records.plant_length, 0);  // beyond single precision: refused
}

// From 2 to 15 departments are accepted, fractions included, and text after the number is ignored.
// A fraction is stored as typed and not rounded.
TEST(PlantScreen, DepartmentCountLimits) {
  const struct {
    const char* reply;
    bool accepted;
    float count;
  } cases[] = {{"1", false, 0},  {"16", false, 0},    {"0", false, 0}, {"15", true, 15},
               {"2", true, 2},   {"5 deps", true, 5}, {"", false, 0},  {"2.5", true, 2.5F},
               {"-3", false, 0}, {"1E39", false, 0}};
  for (const auto& c : cases) {
    PlantRun run(std::string("100{Enter}60{Enter}") + c.reply + "{Enter}");
    // The areas are allocated when the count is accepted, so an empty list is the sign of a
    // refusal.
    EXPECT_EQ(run.records.department_areas.empty(), !c.accepted) << c.reply;
    if (c.accepted) {
      EXPECT_EQ(run.records.department_count, c.count) << c.reply;
      EXPECT_EQ(run.text(17, 8, 7), "Minimum") << c.reply;
    } else {
      EXPECT_EQ(run.text(15, 33, 2), "  ") << c.reply;
    }
  }
  PlantRun half("100{Enter}60{Enter}2.5{Enter}");
  EXPECT_EQ(half.records.department_areas.size(), 3U);  // 2.5 allocates 0 to 2
}

// Ranks 1 to 6 follow the order A E I O U X, in either case, and an empty reply means A. Rank 0
// marks a refusal. "AB" is refused although it begins with a code: unlike a number, a letter reply
// must not have anything after it.
TEST(PlantScreen, MinimumDegreeLetters) {
  const struct {
    const char* reply;
    float rank;
  } cases[] = {{"", 1},  {"e", 2},  {"E", 2}, {"x", 6}, {"U", 5},
               {"B", 0}, {"AB", 0}, {"1", 0}, {"i", 3}, {"o", 4}};
  for (const auto& c : cases) {
    PlantRun run(std::string("100{Enter}60{Enter}5{Enter}") + c.reply + "{Enter}");
    EXPECT_EQ(run.records.minimum_degree_rank, c.rank) << c.reply;
    if (c.rank == 0) {
      EXPECT_EQ(run.text(17, 57, 2), "  ") << c.reply;
      EXPECT_EQ(run.text(19, 8, 7), "███████") << c.reply;  // the next label is not written
    }
  }
}

// The rating takes all ten digits of 1234567890, where the length stops at eight characters. That
// number has no exact single precision value, hence the comparison with a tolerance. Layouts may
// be a fraction.
TEST(PlantScreen, RatingAndLayoutsFields) {
  const struct {
    const char* rating;
    const char* layouts;
    float threshold;
    float per_iteration;
  } cases[] = {{"", "", 0, 1}, {"250", "3", 250, 3}, {"1234567890", "2.5", 1234567890.0F, 2.5F}};
  for (const auto& c : cases) {
    PlantRun run(std::string("100{Enter}60{Enter}5{Enter}{Enter}") + c.rating + "{Enter}" +
                 c.layouts + "{Enter}");
    EXPECT_FLOAT_EQ(run.records.rating_thresholds[0], c.threshold) << c.rating;
    EXPECT_FLOAT_EQ(run.records.layouts_per_iteration, c.per_iteration) << c.layouts;
  }
  PlantRun zero("100{Enter}60{Enter}5{Enter}{Enter}0{Enter}");
  EXPECT_EQ(zero.text(19, 57, 2), "  ");  // a typed 0 is refused although 0 is the default
  EXPECT_EQ(zero.text(21, 8, 3), "███");
  // ".5" is above zero but does not begin with a digit from 1 to 9, so it is refused and the label
  // of the side is not reached.
  PlantRun no_layouts("100{Enter}60{Enter}5{Enter}{Enter}{Enter}.5{Enter}");
  EXPECT_EQ(no_layouts.text(21, 50, 2), "  ");
  EXPECT_EQ(no_layouts.text(23, 8, 4), "████");
}

// 20.4 rounds to 20, a multiple of 10, so the side is accepted. The column count keeps its
// fraction, 20.4 / 10 = 2.04, while the layout grid has the 2 whole columns, just enough for two
// departments.
TEST(PlantScreen, FractionalPlantPassesTheRoundedMultipleTest) {
  PlantRun run("20.4{Enter}10{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_FLOAT_EQ(run.records.grid_columns, 2.04F);
  EXPECT_EQ(run.records.grid_rows, 1);
  EXPECT_EQ(run.records.layout_grid.last_column(), 2);
}

}  // namespace
}  // namespace kovir
