#include "shell/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/files/console_fonts.h"
#include "shell/cp437.h"
#include "support/screen_reader.h"

namespace kovir {
namespace {

class PageTest : public ::testing::Test {
 protected:
  Page page{large_console_font(), small_console_font()};

  int count(int colour) const {
    int n = 0;
    for (const auto p : page.pixels()) n += p == colour;
    return n;
  }
};

TEST_F(PageTest, ModesHaveTheirGeometryAndResetThePalette) {
  EXPECT_EQ(page.width_px(), 640);
  EXPECT_EQ(page.height_px(), 350);
  page.set_background(9);
  page.fill_box(0, 0, 10, 10, 4);
  EXPECT_TRUE(page.set_mode(PageMode::Small));
  EXPECT_EQ(page.width_px(), 320);
  EXPECT_EQ(page.height_px(), 200);
  EXPECT_EQ(page.geometry().columns, 40);
  EXPECT_EQ(page.geometry().cell_height_px, 8);
  EXPECT_EQ(page.display_colour_of(0), 0);
  EXPECT_EQ(count(0), 320 * 200);
  page.fill_box(0, 0, 3, 3, 4);
  EXPECT_FALSE(page.set_mode(PageMode::Small));  // the mode already set changes nothing
  EXPECT_EQ(page.pixel(1, 1), 4);
}

TEST_F(PageTest, DisplayColoursAreTheSixBitEgaColours) {
  EXPECT_EQ(display_colour_rgb(0), 0x000000U);
  EXPECT_EQ(display_colour_rgb(1), 0x0000AAU);
  EXPECT_EQ(display_colour_rgb(8), 0x000055U);
  EXPECT_EQ(display_colour_rgb(9), 0x0000FFU);
  EXPECT_EQ(display_colour_rgb(20), 0xAA5500U);
  EXPECT_EQ(display_colour_rgb(63), 0xFFFFFFU);
  EXPECT_EQ(page.rgb_of(11), 0x55FFFFU);
  EXPECT_EQ(page.rgb_of(14), 0xFFFF55U);
  EXPECT_EQ(page.rgb_of(6), 0xAA5500U);
  page.set_background(9);
  EXPECT_EQ(page.rgb_of(0), 0x0000FFU);
}

TEST_F(PageTest, LinesAndBoxesIncludeBothCornersAndClipToThePage) {
  page.line(10, 10, 20, 10, 5);
  EXPECT_EQ(page.pixel(10, 10), 5);
  EXPECT_EQ(page.pixel(20, 10), 5);
  EXPECT_EQ(page.pixel(21, 10), 0);
  EXPECT_EQ(count(5), 11);
  page.fill_box(0, 0, 650, 380, 11);  // clipped to the page
  EXPECT_EQ(count(11), 640 * 350);
  page.box(100, 100, 103, 102, 99);  // colours above 15 draw in 15
  EXPECT_EQ(page.pixel(100, 100), 15);
  EXPECT_EQ(page.pixel(103, 102), 15);
  EXPECT_EQ(page.pixel(101, 101), 11);
  page.line(-50, 5, 700, 5, 3);
  EXPECT_EQ(page.pixel(0, 5), 3);
  EXPECT_EQ(page.pixel(639, 5), 3);
}

TEST_F(PageTest, CircleHasTheDefaultAspectOrAnExplicitOne) {
  page.circle(300, 200, 100, 12);
  // Horizontal radius 100, vertical radius 187/256 of it: 73.
  EXPECT_EQ(page.pixel(400, 200), 12);
  EXPECT_EQ(page.pixel(200, 200), 12);
  EXPECT_EQ(page.pixel(300, 127), 12);
  EXPECT_EQ(page.pixel(300, 273), 12);
  EXPECT_EQ(page.pixel(300, 126), 0);
  EXPECT_EQ(page.pixel(300, 200), 0);
  page.clear();
  page.circle(535, 63, 18, 1, 0.5);  // the badge's oval: 18 across and 9 down
  EXPECT_EQ(page.pixel(553, 63), 1);
  EXPECT_EQ(page.pixel(517, 63), 1);
  EXPECT_EQ(page.pixel(535, 54), 1);
  EXPECT_EQ(page.pixel(535, 72), 1);
  page.clear();
  page.circle(100, 100, 20, 2, 2.0);  // above 1: vertical radius r, horizontal r / aspect
  EXPECT_EQ(page.pixel(100, 80), 2);
  EXPECT_EQ(page.pixel(110, 100), 2);
  EXPECT_EQ(page.pixel(120, 100), 0);
}

TEST_F(PageTest, ArcRunsCounterClockwiseFromThreeOClock) {
  page.arc(200, 200, 40, 4, 0, 1.57, 1.0);  // the upper right quarter
  EXPECT_EQ(page.pixel(240, 200), 4);
  EXPECT_EQ(page.pixel(200, 160), 4);
  int upper_right = 0;
  int elsewhere = 0;
  for (int y = 150; y <= 250; ++y) {
    for (int x = 150; x <= 250; ++x) {
      if (page.pixel(x, y) != 4) continue;
      (x >= 200 && y <= 200 ? upper_right : elsewhere)++;
    }
  }
  EXPECT_GT(upper_right, 40);
  EXPECT_EQ(elsewhere, 0);
  page.clear();
  page.arc(200, 200, 40, 4, 1.57, 3.14, 1.0);  // upper left
  EXPECT_EQ(page.pixel(160, 200), 4);
  EXPECT_EQ(page.pixel(240, 200), 0);
  EXPECT_EQ(page.pixel(200, 240), 0);
}

TEST_F(PageTest, FillStopsAtItsOwnColourOnly) {
  page.fill_box(0, 0, 639, 349, 11);
  page.box(50, 50, 150, 100, 4);
  page.line(60, 60, 140, 60, 2);  // another colour inside does not bound the fill
  page.fill(100, 75, 4, 4);
  EXPECT_EQ(page.pixel(100, 75), 4);
  EXPECT_EQ(page.pixel(100, 60), 4);
  EXPECT_EQ(page.pixel(51, 99), 4);
  EXPECT_EQ(page.pixel(49, 75), 11);  // outside the boundary stays
  EXPECT_EQ(page.pixel(151, 75), 11);
  EXPECT_EQ(count(4), 101 * 51);
  page.fill(300, 300, 4, 4);  // the rest of the page is not bounded: all of it fills
  EXPECT_EQ(count(11), 0);
}

TEST_F(PageTest, DrawingRegionHasItsOwnOriginAndClips) {
  ASSERT_TRUE(page.set_region({100, 50, 199, 99}));
  page.point(0, 0, 7);
  EXPECT_EQ(page.pixel(100, 50), 7);
  page.line(-10, 10, 200, 10, 3);
  EXPECT_EQ(page.pixel(99, 60), 0);
  EXPECT_EQ(page.pixel(100, 60), 3);
  EXPECT_EQ(page.pixel(199, 60), 3);
  EXPECT_EQ(page.pixel(200, 60), 0);
  page.fill_box(-5, -5, 500, 500, 6);
  EXPECT_EQ(count(6), 100 * 50);
  page.clear();  // only the region
  page.remove_region();
  page.fill_box(0, 0, 639, 349, 1);
  ASSERT_TRUE(page.set_region({10, 10, 20, 20}));
  page.clear();
  EXPECT_EQ(page.pixel(10, 10), 0);
  EXPECT_EQ(page.pixel(9, 10), 1);
  EXPECT_EQ(page.pixel(21, 21), 1);
  page.remove_region();
  page.clear();
  EXPECT_EQ(count(0), 640 * 350);
}

// A clear of an area that nothing has drawn into since it was last cleared is skipped; every
// primitive that reaches into the area, from inside or outside the region, makes the next clear
// count again.
TEST_F(PageTest, AClearAfterAnyDrawingIntoTheAreaClearsIt) {
  const PixelBox area{100, 50, 199, 99};
  const struct {
    const char* name;
    void (*draw)(Page&);
  } cases[] = {
      {"point", [](Page& p) { p.point(5, 5, 4); }},
      {"straight line", [](Page& p) { p.line(0, 7, 99, 7, 4); }},
      {"slanted line", [](Page& p) { p.line(-20, -20, 20, 20, 4); }},
      {"box", [](Page& p) { p.box(10, 10, 20, 20, 4); }},
      {"filled box", [](Page& p) { p.fill_box(30, 30, 40, 40, 4); }},
      {"circle", [](Page& p) { p.circle(-10, 25, 30, 4); }},
      {"arc", [](Page& p) { p.arc(50, 25, 20, 4, 0.0, 3.0); }},
      {"flood fill", [](Page& p) { p.fill(50, 25, 4, 9); }},
      {"text cell", [](Page& p) { p.paint_cell(5, 14, 219, 4); }},  // rows 56 to 69, x 104 up
      {"pattern rows",
       [](Page& p) {
         static constexpr std::uint8_t kColours[] = {4, 4, 4};
         const Page::ColourRow rows[] = {kColours};
         p.paint_rows(-2, 40, 60, rows);  // the last rows of the region, at its left edge
       }},
      {"scroll",
       [](Page& p) {
         p.remove_region();
         p.fill_box(0, 100, 639, 113, 4);  // below the area, then moved up into it
         p.scroll_up_one_row();
         p.set_region({100, 50, 199, 99});
       }},
  };
  for (const auto& c : cases) {
    page.remove_region();
    page.clear();
    page.point(0, 0, 1);  // outside the area: only the area is known to be clear after the next
    ASSERT_TRUE(page.set_region(area));
    page.clear();
    page.clear();  // already clear: nothing to do
    c.draw(page);
    page.remove_region();
    EXPECT_GT(count(4), 0) << c.name << " draws into the area";
    ASSERT_TRUE(page.set_region(area));
    page.clear();
    page.remove_region();
    for (int y = area.y1; y <= area.y2; ++y) {
      for (int x = area.x1; x <= area.x2; ++x) {
        ASSERT_EQ(page.pixel(x, y), 0) << c.name << " left pixel " << x << ", " << y;
      }
    }
  }
}

// Rows of a pattern in turn, counted from the first row asked for even where the region clips
// it; each row as long as its colours, clipped on both sides; colours above 15 drawn as 15.
TEST_F(PageTest, PatternRowsTakeTheirRowsInTurnClippedToTheRegion) {
  std::vector<std::uint8_t> wide(40, 3);
  wide[0] = 200;
  const std::vector<std::uint8_t> narrow = {5, 6, 7};
  const Page::ColourRow pattern[] = {wide, narrow, narrow};
  page.fill_box(0, 0, 639, 349, 9);
  ASSERT_TRUE(page.set_region({100, 50, 119, 69}));
  page.paint_rows(-1, -2, 30, pattern);
  page.remove_region();
  for (int y = 48; y <= 71; ++y) {
    for (int x = 98; x <= 121; ++x) {
      const bool inside = x >= 100 && x <= 119 && y >= 50 && y <= 69;
      const int turn = (y - 48) % 3;  // the pattern starts two rows above the region
      int want = 9;
      if (inside && turn == 0) want = 3;
      if (inside && turn != 0 && x <= 101) want = narrow[static_cast<std::size_t>(x - 99)];
      EXPECT_EQ(page.pixel(x, y), want) << x << ", " << y;
    }
  }
  page.paint_rows(0, 0, 0, pattern);  // whole-page coordinates again: the first colour clamped
  EXPECT_EQ(page.pixel(0, 0), 15);
  EXPECT_EQ(page.pixel(39, 0), 3);
  EXPECT_EQ(page.pixel(40, 0), 9);
}

// A text cell painted again with what it shows is left alone; every primitive that reaches into
// it, from inside or outside a region, makes the next painting paint it.
TEST_F(PageTest, ACellPaintedAgainAsItShowsIsLeftUntilDrawingReachesIt) {
  const auto cell_pixels = [this]() {  // cell (5, 14): x 104 to 111, y 56 to 69
    std::vector<int> pixels;
    for (int y = 56; y <= 69; ++y) {
      for (int x = 104; x <= 111; ++x) pixels.push_back(page.pixel(x, y));
    }
    return pixels;
  };
  page.paint_cell(5, 14, 'A', 4);
  const std::vector<int> glyph = cell_pixels();
  const std::uint64_t painted = page.revision();
  page.paint_cell(5, 14, 'A', 4);
  page.paint_cell(5, 15, 'B', 4);  // a neighbour
  page.paint_cell(5, 15, 'B', 4);
  page.paint_cell(5, 14, 'A', 4);
  EXPECT_EQ(page.revision(), painted + 1);  // only the neighbour was painted
  page.paint_cell(5, 14, 'A', 5);
  page.paint_cell(5, 14, 'C', 5);
  EXPECT_EQ(page.revision(), painted + 3);  // another colour, another glyph: painted

  const struct {
    const char* name;
    void (*draw)(Page&);
  } cases[] = {
      {"point", [](Page& p) { p.point(111, 69, 9); }},
      {"straight line", [](Page& p) { p.line(111, 0, 111, 349, 9); }},
      {"slanted line", [](Page& p) { p.line(100, 50, 120, 60, 9); }},
      {"box", [](Page& p) { p.box(0, 69, 104, 80, 9); }},
      {"filled box", [](Page& p) { p.fill_box(110, 60, 300, 61, 9); }},
      {"circle", [](Page& p) { p.circle(120, 60, 10, 9); }},
      {"arc", [](Page& p) { p.arc(120, 60, 10, 9, 2.0, 4.0); }},
      {"flood fill", [](Page& p) { p.fill(105, 57, 9, 4); }},
      {"pattern rows",
       [](Page& p) {
         static constexpr std::uint8_t kColours[] = {9};
         const Page::ColourRow rows[] = {kColours};
         p.paint_rows(104, 56, 56, rows);
       }},
      {"in a region",
       [](Page& p) {
         ASSERT_TRUE(p.set_region({100, 50, 199, 99}));
         p.point(4, 6, 9);  // whole-page (104, 56)
       }},
      {"a cleared region",
       [](Page& p) {
         ASSERT_TRUE(p.set_region({108, 65, 199, 99}));
         p.clear();
       }},
      {"the whole page cleared", [](Page& p) { p.clear_whole_page(); }},
      {"scroll", [](Page& p) { p.scroll_up_one_row(); }},
      {"another mode and back",
       [](Page& p) {
         p.set_mode(PageMode::Small);
         p.set_mode(PageMode::Large);
       }},
  };
  for (const auto& c : cases) {
    page.paint_cell(5, 14, 'A', 4);
    c.draw(page);
    page.remove_region();
    if (cell_pixels() == glyph) ADD_FAILURE() << c.name << " does not reach the cell";
    page.paint_cell(5, 14, 'A', 4);
    EXPECT_EQ(cell_pixels(), glyph) << c.name;
  }
}

TEST_F(PageTest, RegionsThatAreEmptyOrLeaveThePageAreRefused) {
  EXPECT_FALSE(page.set_region({10, 10, 10, 50}));
  EXPECT_FALSE(page.set_region({10, 10, 50, 10}));
  EXPECT_FALSE(page.set_region({-1, 10, 50, 60}));
  EXPECT_FALSE(page.set_region({10, 10, 640, 60}));
  EXPECT_FALSE(page.region().has_value());
}

TEST_F(PageTest, TextPaintsWholeCellsAndEveryScreenCharacterShowsAsItself) {
  page.fill_box(0, 0, 639, 349, 14);
  const std::string chars = to_cp437("■►◄╔═╗║╚╝A");
  for (std::size_t i = 0; i < chars.size(); ++i) {
    page.paint_cell(3, 10 + static_cast<int>(i), static_cast<unsigned char>(chars[i]), 15);
  }
  testing::ScreenReader reader(page);
  EXPECT_EQ(reader.text(3, 10, 10), "■►◄╔═╗║╚╝A");
  // The cell is all glyph colour or colour 0: no yellow left inside it.
  for (int y = 28; y < 42; ++y) {
    for (int x = 72; x < 80; ++x) EXPECT_TRUE(page.pixel(x, y) == 15 || page.pixel(x, y) == 0);
  }
  EXPECT_EQ(page.pixel(71, 30), 14);
  page.set_mode(PageMode::Small);
  page.paint_cell(25, 40, static_cast<unsigned char>(to_cp437("■")[0]), 12);
  EXPECT_EQ(testing::ScreenReader(page).text(25, 40, 1), "■");
}

// A front end that showed the page at some change count looks again only where the page says it was
// drawn in since: every pixel that any drawing changes lies in those bands' boxes, and a page
// shown again after the drawing tells nothing more.
TEST_F(PageTest, EveryDrawingTellsWhereItMayHaveChangedPixels) {
  const PixelBox area{100, 50, 299, 149};
  const struct {
    const char* name;
    void (*draw)(Page&);
  } cases[] = {
      {"point", [](Page& p) { p.point(5, 5, 4); }},
      {"straight line", [](Page& p) { p.line(0, 7, 150, 7, 4); }},
      {"slanted line", [](Page& p) { p.line(-20, -20, 120, 90, 4); }},
      {"box", [](Page& p) { p.box(10, 10, 180, 20, 4); }},
      {"filled box", [](Page& p) { p.fill_box(30, 30, 140, 40, 4); }},
      {"circle", [](Page& p) { p.circle(-10, 25, 60, 4); }},
      {"circle again, inside", [](Page& p) { p.circle(100, 50, 20, 4); }},
      {"arc", [](Page& p) { p.arc(50, 25, 40, 4, 0.0, 3.0); }},
      {"flood fill", [](Page& p) { p.fill(50, 25, 4, 9); }},
      {"clear", [](Page& p) { p.clear(); }},
      {"whole page clear",
       [](Page& p) {
         p.remove_region();
         p.clear_whole_page();
       }},
      {"text cell", [](Page& p) { p.paint_cell(5, 14, 219, 4); }},
      {"pattern rows",
       [](Page& p) {
         static constexpr std::uint8_t kColours[] = {4, 5, 4, 6, 4, 4, 7};
         const Page::ColourRow rows[] = {kColours};
         p.paint_rows(-2, 40, 90, rows);
       }},
      {"scroll",
       [](Page& p) {
         p.remove_region();
         p.scroll_up_one_row();
       }},
  };
  for (const auto& c : cases) {
    page.remove_region();
    for (int y = 0; y < page.height_px(); y += 3) page.line(0, y, 639, y, 1 + y % 13);
    page.paint_cell(5, 14, 'A', 2);
    ASSERT_TRUE(page.set_region(area));
    const std::vector<std::uint8_t> before = page.pixels();
    const std::uint64_t shown = page.change_count();
    c.draw(page);
    int changed = 0;
    for (int y = 0; y < page.height_px(); ++y) {
      const PixelBox drawn = page.changed_in_band(y / Page::kChangeRows, shown);
      for (int x = 0; x < page.width_px(); ++x) {
        const auto at = static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x);
        if (page.pixels()[at] == before[at]) continue;
        ++changed;
        ASSERT_TRUE(x >= drawn.x1 && x <= drawn.x2 && y >= drawn.y1 && y <= drawn.y2)
            << c.name << " changed pixel " << x << ", " << y << " outside what it told";
      }
    }
    EXPECT_GT(changed, 0) << c.name;
    const std::uint64_t again = page.change_count();
    for (int band = 0; band < page.change_bands(); ++band) {
      const PixelBox drawn = page.changed_in_band(band, again);
      EXPECT_GT(drawn.x1, drawn.x2) << c.name << ": band " << band << " drawn in after it";
    }
  }
}

// Circles of one size drawn again and again (an animation's rings) show, where the region clips
// them, exactly the pixels of the whole circle that lie inside the region.
TEST_F(PageTest, AClippedCircleShowsTheWholeCirclesPixelsInTheRegion) {
  const PixelBox area{200, 100, 359, 219};
  Page whole{large_console_font(), small_console_font()};
  for (const int r : {0, 1, 9, 40}) {
    for (int cx = area.x1 - 60; cx <= area.x2 + 60; cx += 23) {
      for (int cy = area.y1 - 50; cy <= area.y2 + 50; cy += 19) {
        page.remove_region();
        page.clear_whole_page();
        ASSERT_TRUE(page.set_region(area));
        page.circle(cx - area.x1, cy - area.y1, r, 5);
        whole.clear_whole_page();
        whole.circle(cx, cy, r, 5);
        for (int y = 0; y < 350; ++y) {
          for (int x = 0; x < 640; ++x) {
            const bool inside = x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2;
            ASSERT_EQ(page.pixel(x, y), inside ? whole.pixel(x, y) : 0)
                << "radius " << r << " about " << cx << ", " << cy << " at " << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovir
