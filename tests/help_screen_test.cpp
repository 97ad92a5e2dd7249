/*
 * Replays scripted key presses through the program and checks what the help pages leave on screen,
 * both as text cells and as raw pixel colours. Each session starts over from the first page, so
 * the script decides how far it gets: no key stays on page 1, one key reaches page 2, two reach
 * page 3 and three open the menu. From the menu, Backspace goes round again, Space moves on to the
 * next screen and Esc quits.
 */
#include "info/help_screen.h"

#include <gtest/gtest.h>

#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

TEST(HelpScreen, ThePagesTheirTextsAndBoxes) {
  ReplaySession one("");
  EXPECT_EQ(one.text(13, 5, 50), "  KOVIR is primarily a layout construction program");
  EXPECT_EQ(one.text(23, 77, 1), "►");
  for (int row = 13; row <= 23; ++row) {
    EXPECT_TRUE(one.screen().is_text_cell(row, 5)) << row;
    EXPECT_TRUE(one.screen().is_text_cell(row, 76)) << row;
  }
  // These two points lie outside the text cells checked above, near opposite corners of the panel:
  // with cells of 8 x 14 pixels, (15, 155) falls in column 2 of row 12 and (620, 330) in column 78
  // of row 24.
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
    EXPECT_EQ(two.page().pixel(b.x2 + 4, b.y2 + 3), 8) << b.x2;  // the shadow
    EXPECT_EQ(two.page().pixel(b.x1 + 5, b.y2 + 2), 8) << b.x1;
  }
  // The padding is part of the expectation: 31 characters from column 8 cover x 56 to 303, just
  // inside the first box's edges at 54 and 305, so a shift of one column fails here.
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
  // The end reason alone proves little, since a session that had moved on could also run out of
  // keys; the menu text still standing shows that these keys did not leave the menu.
  EXPECT_EQ(ignored.text(16, 31, 20), "  < Space = Cont. > ");
  ReplaySession again("abc{Backspace}abc{Backspace}");  // page 1 again, any number of times
  EXPECT_EQ(again.text(13, 5, 50), "  KOVIR is primarily a layout construction program");
  EXPECT_EQ(again.text(9, 22, 38), " PLANT  LAY-OUT  GENERATING  SOFTWARE ");
  ReplaySession on("abc{Backspace}abc{Space}");
  EXPECT_EQ(on.text(13, 7, 28), " Plant  Ground   Dimentions ");
}

}  // namespace
}  // namespace kovir
