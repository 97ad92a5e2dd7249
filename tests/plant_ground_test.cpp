/*
 * Checks that whole_squares() equals the number of cells sweep_path visits for the same columns
 * and rows, and that a plant smaller than one square has none.
 */
#include "entry/plant_ground.h"

#include <gtest/gtest.h>

#include "generation/sweep.h"

namespace kovir {
namespace {

// The capacity the entry allows is exactly what the layouts are laid along.
TEST(PlantGround, TheWholeSquaresAreTheSquaresOfTheSweepPath) {
  // Fractions matter here: 10.049 x 1.049 is about 10.54, which rounds to 11, while 10 whole
  // columns by 1 whole row give 10.
  for (const float columns : {1.0F, 1.6F, 2.0F, 2.04F, 3.0F, 3.5F, 3.6F, 4.6F, 5.0F, 5.67F, 10.0F,
                              10.049F, 117.9F, 118.0F}) {
    for (const float rows : {1.0F, 1.049F, 2.6F, 7.0F, 100.0F}) {
      const PlantGround plant{.length = columns * 10, .width = rows * 10, .unit_square_side = 10};
      EXPECT_EQ(plant.whole_squares(),
                static_cast<float>(sweep_path(plant.grid_columns(), plant.grid_rows()).size()))
          << columns << " x " << rows;
    }
  }
  const PlantGround none{.length = 0.9F, .width = 0.9F, .unit_square_side = 1};
  EXPECT_EQ(none.whole_squares(), 0);
}

}  // namespace
}  // namespace kovir
