#pragma once
// The rule shared by the screen and the printer: an item that does not fit on the rest of the
// line starts a new line, unless the line is still empty. Reaching the last column does not end a
// line by itself: the column then stands one past the last (width + 1).

#include <cstddef>

namespace kovir {

// `column` is the next column to be written, from 1.
constexpr bool item_starts_new_line(int column, int width, std::size_t length) {
  return column > 1 &&
         static_cast<std::size_t>(column - 1) + length > static_cast<std::size_t>(width);
}

}  // namespace kovir
