#include "info/title_screen.h"

#include <gtest/gtest.h>

#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

TEST(TitleScreen, TitleLinesAtTheirRowsColumnsAndLengths) {
  ReplaySession s("");
  const struct {
    int row, column, length;
  } lines[] = {{2, 19, 43}, {3, 23, 35}, {9, 22, 38}, {10, 14, 54}, {11, 23, 36}};
  for (const auto& l : lines) {
    const std::string text = s.text(l.row, l.column, l.length);
    EXPECT_EQ(text.front(), ' ') << l.row;
    EXPECT_EQ(text.back(), ' ') << l.row;
    EXPECT_NE(text[1], ' ') << l.row;
    EXPECT_TRUE(s.screen().is_text_cell(l.row, l.column)) << l.row;
    EXPECT_TRUE(s.screen().is_text_cell(l.row, l.column + l.length - 1)) << l.row;
    EXPECT_EQ(s.page().pixel((l.column - 2) * 8 + 4, (l.row - 1) * 14 + 7), 11) << l.row;
    EXPECT_EQ(s.page().pixel((l.column + l.length - 1) * 8 + 4, (l.row - 1) * 14 + 7), 11) << l.row;
    EXPECT_EQ(s.screen().glyph_colour(l.row, l.column + 1), 14) << l.row;
  }
  EXPECT_EQ(s.text(9, 22, 38), " PLANT  LAY-OUT  GENERATING  SOFTWARE ");
  EXPECT_EQ(s.page().display_colour_of(0), 9);  // the title lines stand on blue bands
  EXPECT_EQ(s.text(5, 67, 2), "TM");
  EXPECT_EQ(s.screen().glyph_colour(5, 67), 14);
}

TEST(TitleScreen, LettersStayInTheirRectangleInTwoColoursAndTheGridCutsThem) {
  ReplaySession s("");
  const Page& page = s.page();
  int red = 0;
  for (int y = 51; y <= 109; ++y) {
    for (int x = 41; x <= 515; ++x) {
      const int c = page.pixel(x, y);
      const bool in_letters =
          x >= kLettersBox.x1 && x <= kLettersBox.x2 && y >= kLettersBox.y1 && y <= kLettersBox.y2;
      if (in_letters) {
        ASSERT_TRUE(c == 11 || c == 12) << x << "," << y;
        red += c == 12;
      } else {
        ASSERT_EQ(c, 11) << x << "," << y;
      }
    }
  }
  EXPECT_GT(red, 5000);  // solid letters, not outlines
  for (int x = 90; x <= 520; x += 10) {
    // The badge, drawn after the grid, covers the top of the last line.
    for (int y = x == 520 ? 73 : 60; y <= 100; ++y) ASSERT_EQ(page.pixel(x, y), 11) << x;
  }
  for (int y = 60; y <= 100; y += 5) {
    for (int x = 80; x <= (y <= 72 ? 516 : 520); ++x) ASSERT_EQ(page.pixel(x, y), 11) << y;
  }
  // Each letter has red in its own columns: K, O, V, I, R.
  for (const auto& [x1, x2] :
       {std::pair{90, 159}, {180, 249}, {270, 339}, {360, 419}, {440, 509}}) {
    int letter = 0;
    for (int x = x1; x <= x2; ++x) {
      for (int y = 60; y <= 100; ++y) letter += page.pixel(x, y) == 12;
    }
    EXPECT_GT(letter, 600) << x1;
  }
  EXPECT_EQ(page.pixel(40, 80), 0);  // the frame, in colour 0 (shown bright blue)
  EXPECT_EQ(page.pixel(600, 50), 0);
  EXPECT_EQ(page.pixel(523, 64), 0);  // the badge's oval filled around "TM"
  EXPECT_EQ(page.pixel(535, 55), 0);
}

}  // namespace
}  // namespace kovir
