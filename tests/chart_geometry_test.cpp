/*
 * Checks chart_geometry against worked pixel boxes, text positions and row counts, for whole and
 * fractional counts.
 */
#include "entry/chart_geometry.h"

#include <gtest/gtest.h>

namespace kovir {
namespace {

TEST(ChartGeometry, TheWorkedCountsAndAFraction) {
  const struct {
    float n;
    PixelBox area;
    float first_row;
    float base_column;
    // One fewer than the whole departments: 15 gives 14, and 2.5 counts as 2 and gives 1.
    int rows;
  } cases[] = {
      {2, {301, 167, 330, 181}, 13, 36, 1},        {3, {285, 153, 346, 181}, 12, 34, 2},
      {4, {269, 153, 362, 195}, 12, 32, 3},        {15, {93, 69, 538, 265}, 6, 10, 14},
      {2.5F, {293, 156, 338, 178}, 12.25F, 35, 1},
  };
  for (const auto& c : cases) {
    const ChartGeometry g = chart_geometry(c.n);
    EXPECT_EQ(g.area.x1, c.area.x1) << c.n;
    EXPECT_EQ(g.area.y1, c.area.y1) << c.n;
    EXPECT_EQ(g.area.x2, c.area.x2) << c.n;
    EXPECT_EQ(g.area.y2, c.area.y2) << c.n;
    // Fractions such as 12.25 are exact in binary, so plain equality needs no tolerance.
    EXPECT_EQ(g.first_row, c.first_row) << c.n;
    EXPECT_EQ(g.base_column, c.base_column) << c.n;
    EXPECT_EQ(g.rows, c.rows) << c.n;
  }
}

}  // namespace
}  // namespace kovir
