#pragma once
// A bound no block layout of these departments can pass, whatever its shape, taken as the lower
// of two bounds, each on the sum of the values of the pairs that touch (the rating is twice it):
//
// - Planarity. Each department is one connected block of squares, so shrinking every block to a
//   point turns the pairs that touch into the edges of a planar graph on N points: at most
//   3N - 6 of them (one for N = 2). The sum is at most that of the 3N - 6 largest positive
//   values of the chart.
// - Sides. A block of k squares has at most 2k + 2 sides on its outline, and every department it
//   touches takes one of them, so it touches at most 2k + 2 others. Each pair has two ends: the
//   sum is at most half the sum, over the departments, of each one's largest positive values
//   with as many others as it can touch.
//
// Both hold for the sweep's layouts too, though a run of two squares that starts in the right
// column of a strip meets itself only at a corner: shrinking it through that corner keeps the
// graph planar (no other pair can cross there, as no pair touches at a corner), and two squares
// meeting at a corner have 6 = 2 * 2 + 2 squares beside them.

#include <vector>

#include "shell/records.h"

namespace kovir::study {

struct Bound {
  float rating = 0;         // the bound on the total closeness rating: the lower of the two
  float planar_rating = 0;  // by planarity
  float sides_rating = 0;   // by the sides of the blocks
};

// `squares` holds each department's count of squares (index 1 to N), each at least one.
Bound bound_of(const Table<float>& closeness_value_chart, const std::vector<int>& squares);

}  // namespace kovir::study
