/*
 * Types a problem into a ReplaySession, takes the page where the keys run out and checks the text
 * page_text makes of it. The chart is compared row by row with the session's own reading of the
 * screen; the printout's screen copy and the layout screen are checked for the marks their squares
 * should or should not leave.
 */
#include "shell/page_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/fake_printer.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

// getline takes the line end away, so a text that ends in '\n' gives no empty row after its last
// one, and 25 rows mean 25 line ends.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::stringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Three departments of 500, 100 and 200 on 100 x 60 need 5 + 1 + 2 = 8 of the 60 squares, so there
// are squares left over to show as ■. Keys appended to this go on from the chart's closing prompt.
const std::string kProblem = std::string(testing::kPastHelp) +
                             "100{Enter}60{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                             "{Enter}500{Enter}100{Enter}200{Enter}{Space}a{Enter}E{Enter}u{Enter}";

TEST(PageText, TheChartReadsAsItsTextWithBoxLinesInUnicode) {
  ReplaySession chart(kProblem);
  const std::string text = page_text(chart.page());
  ASSERT_EQ(text.back(), '\n');
  const auto rows = rows_of(text);
  ASSERT_EQ(rows.size(), 25U);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_TRUE(rows[r].empty() || rows[r].back() != ' ') << "row " << r + 1 << " ends in blanks";
    EXPECT_EQ(rows[r].find('?'), std::string::npos) << "row " << r + 1 << ": " << rows[r];
  }
  EXPECT_NE(rows[21].find("║ < MODIFY = BckSpc >   < Continue = Spc > ║"), std::string::npos)
      << rows[21];
  // Each row is exactly what the screen reader reads there, blanks at its end dropped.
  for (int r = 1; r <= 25; ++r) {
    std::string expected = chart.text(r, 1, 80);
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    if (expected.find('?') == std::string::npos) {
      EXPECT_EQ(rows[static_cast<std::size_t>(r - 1)], expected) << "row " << r;
    }
  }
}

TEST(PageText, APrintoutsScreenCopyHoldsItsSquaresAndDrawingsReadAsBlanks) {
  testing::FakePrinter printer;
  ReplaySession printout(kProblem + "{Space}{wait 5}{Backspace}", {}, 0, &printer);
  const auto rows = rows_of(page_text(printout.page()));
  // Ten squares a row, each a department's letter or ■, one blank between them.
  const auto is_layout_row = [](const std::string& row) {
    std::stringstream cells(row);
    int count = 0;
    for (std::string cell; std::getline(cells, cell, ' '); ++count) {
      // Two blanks in a row give an empty cell here, which is refused as well.
      if (cell != "A" && cell != "B" && cell != "C" && cell != "■") return false;
    }
    return count == 10 && row.find("  ") == std::string::npos;
  };
  for (std::size_t r = 0; r < 6; ++r) EXPECT_TRUE(is_layout_row(rows[r])) << rows[r];
  EXPECT_NE(rows[0].find("■"), std::string::npos);

  ReplaySession layout(kProblem + "{Space}{wait 5}");
  const auto shown = rows_of(page_text(layout.page()));
  EXPECT_EQ(shown[0].substr(0, 10), "Layout 1 A");
  for (const auto& row : shown) EXPECT_EQ(row.find("█"), std::string::npos) << row;
}

}  // namespace
}  // namespace kovir
