#include "presentation/generation_screens.h"

#include <gtest/gtest.h>

#include "support/problems.h"
#include "support/replay_session.h"

namespace kovir {
namespace {

using testing::Problem;
using testing::ReplaySession;

TEST(DrawingScale, TheRuleAndItsFallback) {
  const struct {
    float side, length, columns, rows, scale;
  } cases[] = {
      {10, 100, 10, 10, 10}, {10, 400, 40, 10, 2},    {10, 600, 60, 10, 1},
      {10, 60, 6, 6, 16},    {10, 1190, 119, 1, 0},   {10, 1100, 110, 101, 0},
      {10, 2000, 200, 1, 0}, {10, 1180, 118, 100, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawing_scale_for(c.side, c.length, c.columns, c.rows), c.scale) << c.length;
  }
}

TEST(GenerationScreens, TheHeaderDuringItsPause) {
  Problem p(3, 10, 6);
  p.records.unit_square_side = 10;
  p.records.plant_length = 100;
  ReplaySession s("", [&p](Machine& m) {
    GenerationScreens screens(m, p.records);
    screens.prepare();
    screens.header(12, 2);
  });
  EXPECT_EQ(s.text(1, 1, 11), "Layout 12 B");
  EXPECT_EQ(s.text(1, 22, 35), " G E N E R A T I N G   L A Y O U T ");
  EXPECT_EQ(s.text(1, 58, 10), "          ");
  EXPECT_EQ(p.records.drawing_scale, 10);
  EXPECT_DOUBLE_EQ(s.backend().elapsed_s(), 2.0);  // the two one-second pauses
}

}  // namespace
}  // namespace kovir
