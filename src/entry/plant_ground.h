#pragma once
// The plant ground as the entry screens see it: its length, its width and the side of the unit
// square it is cut into, and the unit squares it really has.

namespace kovir {

struct PlantGround {
  float length = 0;
  float width = 0;
  float unit_square_side = 0;

  float grid_columns() const { return length / unit_square_side; }
  float grid_rows() const { return width / unit_square_side; }
  // The whole unit squares of the plant: the squares of the sweep path that every layout is laid
  // along, so that departments that fit them can always be laid out. A fractional grid has fewer
  // than its columns times its rows; a plant whose area is beyond single precision still has its
  // count here, since only the grid's columns and rows are used.
  float whole_squares() const;
};

}  // namespace kovir
