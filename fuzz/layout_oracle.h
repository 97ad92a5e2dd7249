#pragma once
// What a layout must be, worked out the slow and obvious way, for the fuzz target to hold the
// program's quick answers against: the rating by brute force, the squares each department gets
// along the sweep path, and a printout read back into its grid and rating.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/numbers.h"
#include "shell/records.h"

namespace kovir::fuzz {

// Every pair of different departments that share a side anywhere, its value once, doubled.
inline float brute_force_rating(const Table<LayoutCell>& grid, GridSquares squares,
                                const Table<float>& closeness_value_chart) {
  const int rows = squares.rows;
  const int columns = squares.columns;
  std::set<std::pair<int, int>> touching;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const int here = grid(r, c);
      const int right = c < columns ? grid(r, c + 1) : here;
      const int below = r < rows ? grid(r + 1, c) : here;
      for (const int other : {right, below}) {
        if (other != here && here != 0 && other != 0) {
          touching.insert({std::min(here, other), std::max(here, other)});
        }
      }
    }
  }
  float total = 0;
  for (const auto& [a, b] : touching) total += closeness_value_chart(a, b);
  return total * 2;
}

// A printout read back: the grid of its letters (0 for "■ ") and the rating of its last line.
struct PrintedLayout {
  Table<LayoutCell> grid;
  std::string rating_line;
};

// Reads a printout (code page 437 text) of a grid of `grid_rows` by `grid_columns` in strips of
// 40 columns, each strip followed by a line of 80 dots, then the rating line. nullopt with the
// reason in `why` when the text is not such a printout.
inline std::optional<PrintedLayout> read_printout(std::string_view text, float grid_columns,
                                                  float grid_rows, std::string& why) {
  constexpr int kStrip = 40;
  const auto [columns, rows] = grid_squares_of(grid_columns, grid_rows);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
      why = "the printout does not end with a line end";
      return std::nullopt;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  PrintedLayout p{Table<LayoutCell>(nearest_index(grid_rows), nearest_index(grid_columns)), {}};
  std::size_t at = 0;
  for (int first = 1; first <= columns; first += kStrip) {
    const int last = std::min(columns, first + kStrip - 1);
    for (int r = 1; r <= rows; ++r, ++at) {
      if (at >= lines.size() ||
          lines[at].size() != static_cast<std::size_t>(2 * (last - first + 1))) {
        why = "row " + std::to_string(r) + " of the strip from column " + std::to_string(first) +
              " is missing or has the wrong length";
        return std::nullopt;
      }
      for (int c = first; c <= last; ++c) {
        const auto cell = lines[at].substr(static_cast<std::size_t>(2 * (c - first)), 2);
        const auto letter = static_cast<unsigned char>(cell[0]);
        if (cell[1] != ' ' || !(letter == 0xFE || (letter >= 'A' && letter <= 'O'))) {
          why = "row " + std::to_string(r) + ", column " + std::to_string(c) + " is no square";
          return std::nullopt;
        }
        p.grid(r, c) = static_cast<LayoutCell>(letter == 0xFE ? 0 : letter - '@');
      }
    }
    if (at >= lines.size() || lines[at] != std::string(80, '.')) {
      why = "no line of 80 dots after the strip from column " + std::to_string(first);
      return std::nullopt;
    }
    ++at;
  }
  if (at + 1 != lines.size()) {
    why = "not exactly one line after the last strip";
    return std::nullopt;
  }
  p.rating_line = std::string(lines[at]);
  return p;
}

}  // namespace kovir::fuzz
