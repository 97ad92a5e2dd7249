#include "entry/areas_screen.h"

#include <gtest/gtest.h>

#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::ReplaySession;

struct AreasRun {
  std::vector<float> areas;
  std::vector<float> counts;
  bool returned = false;
  ReplaySession session;

  // The screen alone for n departments on a plant of length x width with the given side.
  AreasRun(std::string_view keys, float n, float side, float length, float width)
      : areas(static_cast<std::size_t>(n) + 1, 0),
        counts(static_cast<std::size_t>(n) + 1, 0),
        session(keys, [=, this](Machine& m) {
          areas_screen(m, {.length = length, .width = width, .unit_square_side = side}, n, areas,
                       counts);
          returned = true;
        }) {}
  std::string text(int row, int column, int length) const {
    return session.text(row, column, length);
  }
  std::vector<float> tones() const { return session.tone_frequencies(); }
};

constexpr const char* kTooSmall = "    CAN NOT OCCUPY A UNIT SQUARE!     ";
constexpr const char* kNoVacancy = "No Vacancy For Next Dep.s - TRY AGAIN!";
constexpr const char* kExceeds = "         EXCEEDS LAND AREA !!         ";

TEST(AreasScreen, FrameQuestionsGaugeAndClosingPrompt) {
  AreasRun run("500{Enter}100{Enter}200{Enter}", 3, 10, 100, 60);
  const Page& page = run.session.page();
  EXPECT_EQ(page.width_px(), 320);
  EXPECT_EQ(page.display_colour_of(0), 1);
  EXPECT_EQ(run.text(2, 8, 26), "DATAS OF DEPARTMENTS AREAS");
  EXPECT_EQ(page.pixel(0, 0), 14);
  EXPECT_EQ(page.pixel(319, 199), 14);
  EXPECT_EQ(page.pixel(50, 5), 11);
  EXPECT_EQ(page.pixel(265, 17), 11);
  EXPECT_EQ(run.text(6, 2, 27), " AREA OF DEPARTMENT 1 : 500");
  EXPECT_EQ(run.session.screen().glyph_colour(6, 3), 11);
  EXPECT_EQ(run.session.screen().glyph_colour(6, 26), 14);
  EXPECT_EQ(run.text(8, 2, 27), " AREA OF DEPARTMENT 3 : 200");
  EXPECT_EQ(run.text(5, 34, 4), "LAND");
  EXPECT_EQ(run.text(6, 34, 4), "USED");
  EXPECT_EQ(run.text(8, 33, 6), "% 13.3");  // 8 of 60 squares
  EXPECT_EQ(run.session.screen().glyph_colour(8, 36), 10);
  for (const auto& [x, y] :
       {std::pair{260, 40}, {300, 29}, {253, 52}, {307, 64}, {245, 50}, {257, 27}, {296, 27}}) {
    EXPECT_EQ(page.pixel(x, y), 14) << x << "," << y;
  }
  EXPECT_EQ(run.text(23, 3, 36), "<MODIFY = BckSpc>   <Continue = Spc>");
  EXPECT_EQ(run.session.screen().glyph_colour(23, 4), 12);
  EXPECT_EQ(run.tones(), std::vector<float>{512});
  EXPECT_EQ(run.counts, (std::vector<float>{0, 5, 1, 2}));
  EXPECT_EQ(run.areas[3], 200);
  EXPECT_FALSE(run.returned);
}

TEST(AreasScreen, UnitSquareCountsAndTheTooSmallMessage) {
  AreasRun run("500{Enter}599{Enter}99{Enter}", 3, 10, 100, 60);
  EXPECT_EQ(run.counts[1], 5);
  EXPECT_EQ(run.counts[2], 5);
  EXPECT_EQ(run.counts[3], 0);
  EXPECT_EQ(run.text(23, 2, 38), kTooSmall);
  // A key takes the message away; the department is asked again with its reply erased.
  AreasRun after("500{Enter}599{Enter}99{Enter}x", 3, 10, 100, 60);
  EXPECT_EQ(after.text(23, 2, 38), std::string(38, ' '));
  EXPECT_EQ(after.text(8, 2, 29), " AREA OF DEPARTMENT 3 :      ");
}

TEST(AreasScreen, RepliesThatAreNoAreaAreErasedWithSixBlanks) {
  for (const char* reply : {"0", ".5", "-5", "abc", "1E39"}) {
    AreasRun run(std::string(reply) + "{Enter}", 2, 1, 100, 60);
    EXPECT_EQ(run.text(6, 25, 6), "      ") << reply;
    EXPECT_EQ(run.text(6, 2, 23), " AREA OF DEPARTMENT 1 :") << reply;
    EXPECT_EQ(run.counts[1], 0) << reply;
  }
  AreasRun letters("12abc{Enter}", 2, 1, 100, 60);
  EXPECT_EQ(letters.areas[1], 12);
  EXPECT_EQ(letters.counts[1], 12);
  AreasRun blanks("   7{Enter}", 2, 1, 100, 60);
  EXPECT_EQ(blanks.areas[1], 7);
}

TEST(AreasScreen, ThePlantUsedExactlyByTheLastDepartment) {
  AreasRun run("2000{Enter}2000{Enter}2000{Enter}", 3, 10, 100, 60);
  EXPECT_EQ(run.text(8, 33, 6), "% 100 ");
  EXPECT_EQ(run.text(23, 3, 7), "<MODIFY");
}

TEST(AreasScreen, ThePlantFullBeforeTheLastDepartmentStartsAgain) {
  AreasRun run("3000{Enter}3000{Enter}", 3, 10, 100, 60);
  EXPECT_EQ(run.text(23, 2, 38), kNoVacancy);
  EXPECT_EQ(run.tones(), std::vector<float>{440});
  AreasRun again("3000{Enter}3000{Enter}{Space}", 3, 10, 100, 60);
  EXPECT_EQ(again.text(6, 2, 29), " AREA OF DEPARTMENT 1 :      ");  // from department 1
  EXPECT_EQ(again.text(7, 2, 5), "     ");                           // the page was cleared
  EXPECT_EQ(again.text(8, 33, 6), "      ");                         // and the gauge is gone
  // With 2.5 departments the last one asked, 2, is still below the department count.
  AreasRun half("3000{Enter}3000{Enter}", 2.5F, 10, 100, 60);
  EXPECT_EQ(half.text(23, 2, 38), kNoVacancy);
}

TEST(AreasScreen, AnExceedingDepartmentIsRefusedAndTheReadOutKept) {
  AreasRun run("5000{Enter}2000{Enter}", 3, 10, 100, 60);
  EXPECT_EQ(run.text(23, 2, 38), kExceeds);
  EXPECT_EQ(run.text(8, 33, 6), "% 83.3");
  AreasRun then("5000{Enter}2000{Enter}x500{Enter}500{Enter}", 3, 10, 100, 60);
  EXPECT_EQ(then.counts, (std::vector<float>{0, 50, 5, 5}));
  EXPECT_EQ(then.text(8, 33, 6), "% 100 ");
}

TEST(AreasScreen, TheCapacityIsThePlantsWholeSquares) {
  // 100.49 x 10.49 with side 10 has 10 whole squares (the product of columns and rows, 10.54,
  // rounds to 11): the first department filling them leaves no room for the second.
  AreasRun full("1000{Enter}", 2, 10, 100.49F, 10.49F);
  EXPECT_EQ(full.text(23, 2, 38), kNoVacancy);
  AreasRun fits("900{Enter}100{Enter}", 2, 10, 100.49F, 10.49F);
  EXPECT_EQ(fits.text(23, 3, 7), "<MODIFY");
  EXPECT_EQ(fits.counts, (std::vector<float>{0, 9, 1}));
}

TEST(AreasScreen, AVastRefusedAreaLeavesTheTotalAsItWas) {
  // 9E30 swallows the 5 squares before it in single precision; the total must come back to 5,
  // so that 56 more squares exceed the 60 of the plant.
  AreasRun run("500{Enter}9E30{Enter}x5600{Enter}", 2, 10, 100, 60);
  EXPECT_EQ(run.text(23, 2, 38), kExceeds);
  EXPECT_EQ(run.text(8, 33, 6), "%  8.3");  // the read-out of the 5 squares
  AreasRun then("500{Enter}9E30{Enter}x5600{Enter}x5500{Enter}", 2, 10, 100, 60);
  EXPECT_EQ(then.counts, (std::vector<float>{0, 5, 55}));
  EXPECT_EQ(then.text(8, 33, 6), "% 100 ");
}

TEST(AreasScreen, TheReadOutOfAVastPlantIsANumber) {
  const struct {
    float side;
    float length;
    const char* area;
    const char* readout;
  } cases[] = {
      {1E19F, 2E19F, "1E38", "% 25.0"},  // 2 x 2 squares, an area beyond single precision
      {1E17F, 1E18F, "9E35", "% 90.0"},  // 10 x 10: a thousand times the area is beyond it
  };
  for (const auto& c : cases) {
    AreasRun run(std::string(c.area) + "{Enter}", 2, c.side, c.length, c.length);
    EXPECT_EQ(run.text(8, 33, 6), c.readout) << c.area;
  }
  AreasRun exceeds("3E38{Enter}3E38{Enter}", 2, 1E19F, 2E19F, 2E19F);
  EXPECT_EQ(exceeds.text(23, 2, 38), kExceeds);
  EXPECT_EQ(exceeds.text(8, 33, 6), "% 75.0");
}

TEST(AreasScreen, AHalfTenthOfAPercentShowsTheEvenNeighbour) {
  AreasRun run("100{Enter}", 2, 10, 40, 40);  // 1 of 16 squares: x = 62.5
  EXPECT_EQ(run.text(8, 33, 6), "%  6.2");
  AreasRun none("1{Enter}", 2, 10, 40, 40);
  EXPECT_EQ(none.text(8, 33, 6), "%  0.0");
}

TEST(AreasScreen, DepartmentsTenToFifteenReplyOneColumnFurtherRight) {
  std::string keys;
  for (int i = 0; i < 9; ++i) keys += "100{Enter}";
  keys += "abc{Enter}";
  AreasRun run(keys, 15, 10, 100, 100);
  EXPECT_EQ(run.text(15, 2, 24), " AREA OF DEPARTMENT 10 :");
  // The erase still starts at column 25; the question written again puts its ":" back there.
  EXPECT_EQ(run.text(15, 25, 6), ":     ");
  AreasRun typed(keys.substr(0, keys.size() - 10) + "345{Enter}", 15, 10, 100, 100);
  EXPECT_EQ(typed.text(15, 27, 3), "345");
}

TEST(AreasScreen, TheClosingPromptKeys) {
  AreasRun other("500{Enter}100{Enter}x{Up}", 2, 10, 100, 60);
  EXPECT_FALSE(other.returned);
  EXPECT_EQ(other.text(23, 3, 36), "<MODIFY = BckSpc>   <Continue = Spc>");
  AreasRun space("500{Enter}100{Enter}{Space}", 2, 10, 100, 60);
  EXPECT_TRUE(space.returned);
  AreasRun modify("500{Enter}100{Enter}{Backspace}300{Enter}", 2, 10, 100, 60);
  EXPECT_EQ(modify.counts[1], 3);
  EXPECT_EQ(modify.text(7, 2, 27), " AREA OF DEPARTMENT 2 :    ");
}

}  // namespace
}  // namespace kovir
