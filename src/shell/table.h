#pragma once
// A two-dimensional array with indices 0 to the upper bound in both dimensions, as the program's
// arrays are dimensioned. Out-of-range access is a programming fault and asserts.

#include <cassert>
#include <cstddef>
#include <vector>

namespace kovir {

template <typename T>
class Table {
 public:
  Table() = default;
  // Rows 0 to last_row and columns 0 to last_column, all elements T{}.
  Table(int last_row, int last_column)
      : rows_(last_row + 1),
        columns_(last_column + 1),
        cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)) {}

  bool allocated() const { return !cells_.empty(); }
  int last_row() const { return rows_ - 1; }
  int last_column() const { return columns_ - 1; }

  T& operator()(int row, int column) { return cells_[at(row, column)]; }
  const T& operator()(int row, int column) const { return cells_[at(row, column)]; }

  // The row-major cells, row 0 first, columns() wide.
  T* data() { return cells_.data(); }
  const T* data() const { return cells_.data(); }
  int columns() const { return columns_; }

  bool operator==(const Table&) const = default;

 private:
  std::size_t at(int row, int column) const {
    assert(row >= 0 && row < rows_ && column >= 0 && column < columns_);
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<T> cells_;
};

}  // namespace kovir
