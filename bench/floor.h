#pragma once
// The floor of a layout of the largest grid: what any layout that touches every square costs.
// It writes every square of the grid once, then reads every square with its left neighbour and
// the one above it. Both forms count the neighbours that differ.

#include "shell/records.h"

namespace kovir {

inline constexpr int kLargestColumns = kMaxGridColumns;
inline constexpr int kLargestRows = kMaxGridRows;

// In plain C++, compiled with fixed flags of its own so that both passes vectorise whatever the
// build type.
unsigned floor_pass(Table<LayoutCell>& grid, LayoutCell value);
// The same two passes written with SSE2 intrinsics, sixteen squares at a time: the yardstick
// that tells whether the plain form is as fast as the machine allows.
unsigned vector_pass(Table<LayoutCell>& grid, LayoutCell value);

}  // namespace kovir
