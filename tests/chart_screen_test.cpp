#include "entry/chart_screen.h"

#include <gtest/gtest.h>

#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

struct ChartRun {
  Table<float> values;
  Table<std::string> letters;
  bool confirmed = false;
  ReplaySession session;

  ChartRun(std::string_view keys, int n, float count)
      : values(n, n), letters(n, n), session(keys, [=, this](Machine& m) {
          chart_screen(m, values, letters, count);
          confirmed = true;
        }) {}
  ChartRun(std::string_view keys, int n) : ChartRun(keys, n, static_cast<float>(n)) {}
  std::string text(int row, int column, int length) const {
    return session.text(row, column, length);
  }
  std::vector<float> tones() const { return session.tone_frequencies(); }
};

TEST(ChartScreen, FixedPartsLegendAndTheTwoDepartmentChart) {
  ChartRun run("a{Enter}", 2);
  const Page& page = run.session.page();
  EXPECT_EQ(page.width_px(), 640);
  EXPECT_EQ(page.display_colour_of(0), 1);
  EXPECT_EQ(run.text(2, 30, 17), " RELATIONS  CHART");  // the box's edge crosses the last cell
  EXPECT_EQ(page.pixel(230, 10), 14);
  EXPECT_EQ(page.pixel(639, 349), 14);
  EXPECT_EQ(page.pixel(56, 291), 14);
  // The closing prompt covers the middle of the legend; its ends stay visible.
  EXPECT_EQ(run.text(22, 10, 7), " A = Ab");
  EXPECT_EQ(run.text(23, 64, 9), "disirable");
  EXPECT_EQ(run.session.screen().glyph_colour(22, 11), 11);
  // Two departments: one cell, the chart area (301, 167)-(330, 181).
  EXPECT_EQ(page.pixel(301, 167), 14);
  EXPECT_EQ(page.pixel(330, 167), 14);
  EXPECT_EQ(page.pixel(301, 181), 14);
  EXPECT_EQ(page.pixel(330, 181), 14);    // the bottom edge drawn again after the reply
  EXPECT_EQ(run.text(11, 39, 3), " 2 ");  // the digit right above the reply position
  EXPECT_EQ(run.text(13, 36, 1), "1");
  EXPECT_EQ(run.text(13, 40, 1), "a");  // the cell shows what was typed
  EXPECT_EQ(run.session.screen().glyph_colour(13, 40), 11);
  EXPECT_EQ(run.letters(0, 0), "A");
  EXPECT_EQ(run.text(21, 18, 46), " ╔══════════════════════════════════════════╗ ");
  EXPECT_EQ(run.text(22, 18, 46), " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ ");
  EXPECT_EQ(run.text(23, 18, 46), " ╚══════════════════════════════════════════╝ ");
  EXPECT_EQ(run.session.screen().glyph_colour(22, 19), 12);
  EXPECT_EQ(run.tones(), std::vector<float>{300});
}

TEST(ChartScreen, FifteenDepartments) {
  std::string keys;
  for (int i = 0; i < 105; ++i) keys += "u{Enter}";
  ChartRun run(keys, 15);
  const Page& page = run.session.page();
  EXPECT_EQ(page.pixel(93, 69), 14);  // the chart area's corners
  EXPECT_EQ(page.pixel(538, 69), 14);
  EXPECT_EQ(page.pixel(538, 265), 14);  // the single cell of the last row
  EXPECT_EQ(page.pixel(92, 69), 0);     // nothing outside the area
  EXPECT_EQ(run.text(4, 14, 1), "2");
  EXPECT_EQ(run.text(4, 66, 2), "15");
  EXPECT_EQ(run.text(6, 9, 3), " 1 ");
  EXPECT_EQ(run.text(6, 14, 1), "u");
  EXPECT_EQ(run.text(15, 45, 2), "10");  // two-digit labels one column further left
  EXPECT_EQ(run.text(15, 50, 1), "u");
  EXPECT_EQ(run.text(19, 61, 2), "14");
  EXPECT_EQ(run.text(19, 66, 1), "u");
  EXPECT_EQ(run.tones(), std::vector<float>{300});
}

TEST(ChartScreen, RefusedCodesAreErasedWithTheirTone) {
  ChartRun run("{Enter}AE{Enter}b{Enter}1{Enter}x{Enter}", 2);
  EXPECT_EQ(run.tones(), (std::vector<float>{2000, 2000, 2000, 2000, 300}));
  EXPECT_EQ(run.letters(0, 0), "X");
  ChartRun refused("AE{Enter}", 2);
  EXPECT_EQ(refused.text(13, 40, 2), "  ");
  EXPECT_EQ(refused.session.page().pixel(310, 181), 14);  // the edge is drawn again
}

TEST(ChartScreen, OtherKeysAtThePromptAndConfirmation) {
  // Pairs are asked 1-2, 1-3, 2-3.
  ChartRun run("a{Enter}E{Enter}x{Enter}q{Up}{Enter}{Space}", 3);
  EXPECT_TRUE(run.confirmed);
  EXPECT_EQ(run.tones(), std::vector<float>{300});  // the prompt again, without its tone
  const Table<float>& r = run.values;
  EXPECT_EQ(r(1, 2), 64);
  EXPECT_EQ(r(2, 1), 64);
  EXPECT_EQ(r(1, 3), 16);
  EXPECT_EQ(r(3, 1), 16);
  EXPECT_EQ(r(2, 3), -1024);
  EXPECT_EQ(r(3, 2), -1024);
  for (int a = 0; a <= 3; ++a) {
    EXPECT_EQ(r(a, a), 0);
    EXPECT_EQ(r(0, a), 0);
    EXPECT_EQ(r(a, 0), 0);
  }
}

TEST(ChartScreen, AModificationReplacesOnePair) {
  // 3 departments: first number 3 (the last) and then 0 are refused, 1 accepted; second number
  // 1 (not above the first) is refused, 3 accepted; the new code for pair 1-3 is O.
  ChartRun run(
      "a{Enter}e{Enter}x{Enter}{Backspace}3{Enter}0{Enter}1{Enter}1{Enter}3{Enter}o{Enter}", 3);
  EXPECT_EQ(run.letters(0, 1), "O");
  EXPECT_EQ(run.text(22, 18, 46), " ║ < MODIFY = BckSpc >   < Continue = Spc > ║ ");
  EXPECT_EQ(run.tones(), (std::vector<float>{300, 300}));
  ChartRun asking("a{Enter}e{Enter}x{Enter}{Backspace}1{Enter}", 3);
  EXPECT_EQ(asking.text(22, 18, 46), " ║ Modifying Relation of Dep.s  1   &       ║ ");
  EXPECT_EQ(asking.session.screen().glyph_colour(22, 22), 14);
  EXPECT_EQ(asking.session.screen().glyph_colour(22, 50), 11);
  ChartRun wrong_first("a{Enter}e{Enter}x{Enter}{Backspace}12345{Enter}", 3);
  EXPECT_EQ(wrong_first.text(22, 18, 46), " ║ Modifying Relation of Dep.s      &       ║ ");
  ChartRun confirmed("a{Enter}e{Enter}x{Enter}{Backspace}1{Enter}3{Enter}u{Enter}{Space}", 3);
  EXPECT_EQ(confirmed.values(1, 3), 0);
  EXPECT_EQ(confirmed.values(3, 1), 0);
}

TEST(ChartScreen, AFractionalCountHasTheChartOfItsWholePart) {
  ChartRun run("i{Enter}{Space}", 2, 2.5F);
  EXPECT_TRUE(run.confirmed);
  EXPECT_EQ(run.values(1, 2), 4);
  EXPECT_EQ(run.text(12, 39, 1), "i");
}

// With a fractional count every text column is the unrounded base column plus its offset,
// rounded as a whole: for these counts the base column ends in a half, so rounding it first would
// put the headers and the one-digit labels one column off. Each column below is where the
// number's leading blank stands.
TEST(ChartScreen, AFractionalCountRoundsEveryColumnAsAWhole) {
  const struct {
    float count;
    int header_row;
    int first_row;
    std::vector<std::pair<int, int>> headers;  // department, column
    std::vector<std::pair<int, int>> labels;   // department, column
  } cases[] = {
      {2.25F, 11, 13, {{2, 38}}, {{1, 34}}},
      {2.75F, 10, 12, {{2, 38}}, {{1, 34}}},
      {3.25F, 10, 12, {{2, 36}, {3, 40}}, {{1, 32}, {2, 36}}},
      {3.75F, 10, 12, {{2, 36}, {3, 40}}, {{1, 32}, {2, 36}}},
      {14.25F,
       5,
       7,
       {{2, 14}, {9, 42}, {10, 46}, {14, 62}},
       {{1, 10}, {9, 42}, {10, 46}, {13, 58}}},
      {14.75F,
       4,
       6,
       {{2, 14}, {9, 42}, {10, 46}, {14, 62}},
       {{1, 10}, {9, 42}, {10, 44}, {13, 56}}},
  };
  for (const auto& c : cases) {
    const int whole = static_cast<int>(c.count);
    std::string keys;
    for (int cell = 0; cell < whole * (whole - 1) / 2; ++cell) keys += "u{Enter}";
    ChartRun run(keys, whole, c.count);
    for (const auto& [department, column] : c.headers) {
      const std::string number = " " + std::to_string(department) + " ";
      EXPECT_EQ(run.text(c.header_row, column, static_cast<int>(number.size())), number)
          << "header " << department << " of " << c.count << " at row " << c.header_row
          << ", column " << column;
    }
    for (const auto& [department, column] : c.labels) {
      const int row = c.first_row + department - 1;
      const std::string number = " " + std::to_string(department);
      EXPECT_EQ(run.text(row, column, static_cast<int>(number.size())), number)
          << "label " << department << " of " << c.count << " at row " << row << ", column "
          << column;
    }
    EXPECT_EQ(run.tones(), std::vector<float>{300}) << c.count;  // every pair was asked
  }
}

}  // namespace
}  // namespace kovir
