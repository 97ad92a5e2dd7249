/*
 * Checks the opening screens by replaying key scripts and reading back the resulting text cells
 * and pixels. The title tests press no key, as the title and the first help page are on screen
 * together from the start; the help tests press keys to turn the pages and work the menu. Rows and
 * columns count from 1 and pixels from 0, at 8 x 14 pixels a cell, which ties the two kinds of
 * check together.
 */
#include <gtest/gtest.h>

#include "info/title_screen.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

TEST(TitleScreen, TitleLinesAtTheirRowsColumnsAndLengths) {
  ReplaySession s("");
  // The length counts one blank at each end, so the words start at column + 1; the checks in the
  // loop use this to catch a line shifted by a column.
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
    // Samples the centre of the cell just left of the line, then of the one just right of it,
    // where colour 11 must be back. For row 2, column 19 and length 43 the points are (140, 21)
    // and (492, 21).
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
  // The scan starts one pixel inside the frame, which stands at x = 40. It covers 475 x 59 = 28025
  // pixels, so the assertions stop at the first wrong one instead of reporting each.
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
  // With the vertical lines every 10 pixels, these leave openings of 9 x 4 pixels for the red. The
  // lines at y 60, 65 and 70 are followed only to x 516, short of the badge; those from 75 on run
  // to 520.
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
    // The total above could hide a missing letter, so each is counted alone. The first range is 70
    // columns by 41 rows, of which the grid leaves 63 x 32 = 2016 pixels that can be red; 600 asks
    // for a little under a third.
    EXPECT_GT(letter, 600) << x1;
  }
  EXPECT_EQ(page.pixel(40, 80), 0);  // the frame, in colour 0 (shown bright blue)
  EXPECT_EQ(page.pixel(600, 50), 0);
  EXPECT_EQ(page.pixel(523, 64), 0);  // the badge's oval filled around "TM"
  EXPECT_EQ(page.pixel(535, 55), 0);
}

TEST(HelpScreen, ThePagesTheirTextsAndBoxes) {
  ReplaySession one("");
  EXPECT_EQ(one.text(13, 5, 50), "  KOVIR is primarily a layout construction program");
  EXPECT_EQ(one.text(23, 77, 1), "►");
  for (int row = 13; row <= 23; ++row) {
    EXPECT_TRUE(one.screen().is_text_cell(row, 5)) << row;
    EXPECT_TRUE(one.screen().is_text_cell(row, 76)) << row;
  }
  EXPECT_EQ(one.page().pixel(15, 155), 14);
  EXPECT_EQ(one.page().pixel(620, 330), 14);
  EXPECT_EQ(one.text(9, 22, 38), " PLANT  LAY-OUT  GENERATING  SOFTWARE ");  // title untouched

  ReplaySession two("x");
  EXPECT_EQ(two.text(13, 5, 35), "  The  selection  process continues");
  const struct {
    int x1, y1, x2, y2;
  } boxes[] = {{54, 251, 305, 267},  {334, 251, 584, 267}, {54, 279, 305, 295},
               {334, 279, 584, 295}, {54, 307, 305, 323},  {334, 307, 584, 323}};
  for (const auto& b : boxes) {
    EXPECT_EQ(two.page().pixel(b.x1, b.y1), 15) << b.x1 << "," << b.y1;
    EXPECT_EQ(two.page().pixel(b.x2, b.y2), 15) << b.x2 << "," << b.y2;
    // For the first box the two points are (309, 270), past its lower right corner, and (59, 269),
    // just under its bottom edge at y 267.
    EXPECT_EQ(two.page().pixel(b.x2 + 4, b.y2 + 3), 8) << b.x2;  // the shadow
    EXPECT_EQ(two.page().pixel(b.x1 + 5, b.y2 + 2), 8) << b.x1;
  }
  EXPECT_EQ(two.text(19, 8, 31), " A = Absolutely essential = 64 ");
  EXPECT_EQ(two.text(19, 43, 31), "       O = Ordinary = 1        ");
  EXPECT_EQ(two.text(21, 8, 31), "      E = Essential = 16       ");
  EXPECT_EQ(two.text(21, 43, 31), "      U = Unimportant = 0      ");
  EXPECT_EQ(two.text(23, 8, 31), "      I = Important =  4       ");
  EXPECT_EQ(two.text(23, 43, 31), "    X = undisirable = -1024    ");
  EXPECT_EQ(two.text(23, 77, 1), "►");

  ReplaySession three("x{Esc}");  // any key turns a page, Esc too
  EXPECT_EQ(three.end(), EndReason::ScriptDone);
  EXPECT_EQ(three.text(13, 16, 50), "  ****  SOME  HINTS  ABOUT  THIS  SOFTWARE  ****  ");
  EXPECT_EQ(three.text(15, 5, 71),
            " 1)  Regarding to Colors Display Limitations, The Software Accomodates ");
  EXPECT_EQ(three.text(23, 5, 71),
            "       of The Departments Be Dividable to it.                          ");
  EXPECT_EQ(three.text(23, 77, 1), "█");  // page 3 has no mark: the panel shows
  for (const auto& [x, y] : {std::pair{231, 283}, {240, 283}, {231, 290}, {240, 290}}) {
    EXPECT_EQ(three.page().pixel(x, y), 14) << x << "," << y;  // the hollow square of hint 5
  }
  EXPECT_EQ(three.page().pixel(235, 287), 0);
}

TEST(HelpScreen, TheGrowingBoxAndTheMenu) {
  ReplaySession menu("abc");
  const Page& page = menu.page();
  // The menu lines in rows 16 to 18 from column 31 cover x 240 to 399 and y 210 to 251, so the box
  // must reach its full size, 232 to 408 by 206 to 254, to hold them.
  EXPECT_EQ(page.pixel(232, 206), 12);
  EXPECT_EQ(page.pixel(408, 254), 12);
  EXPECT_NE(page.pixel(231, 206), 12);  // and not beyond
  EXPECT_NE(page.pixel(409, 254), 12);
  EXPECT_NE(page.pixel(232, 205), 12);
  EXPECT_NE(page.pixel(408, 255), 12);
  EXPECT_EQ(menu.text(16, 31, 20), "  < Space = Cont. > ");
  EXPECT_EQ(menu.text(17, 31, 20), "  <BckSpc = Start > ");
  EXPECT_EQ(menu.text(18, 31, 20), "    < Esc = Quit >  ");
  EXPECT_EQ(menu.screen().glyph_colour(16, 35), 15);

  ReplaySession quit("abc{Esc}");
  EXPECT_EQ(quit.end(), EndReason::Quit);
  ReplaySession ignored("abcxy{Enter}{Up}{F1}{Tab}");
  EXPECT_EQ(ignored.end(), EndReason::ScriptDone);
  EXPECT_EQ(ignored.text(16, 31, 20), "  < Space = Cont. > ");
  ReplaySession again("abc{Backspace}abc{Backspace}");  // page 1 again, any number of times
  EXPECT_EQ(again.text(13, 5, 50), "  KOVIR is primarily a layout construction program");
  EXPECT_EQ(again.text(9, 22, 38), " PLANT  LAY-OUT  GENERATING  SOFTWARE ");
  // Space is pressed only after one trip back to page 1, so this also shows that the menu still
  // leads onwards on its second showing.
  ReplaySession on("abc{Backspace}abc{Space}");
  EXPECT_EQ(on.text(13, 7, 28), " Plant  Ground   Dimentions ");
}

}  // namespace
}  // namespace kovir
