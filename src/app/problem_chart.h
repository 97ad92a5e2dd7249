#pragma once
// The relations chart of a problem file: a row of codes a department, either the upper triangle
// that the chart screen asks (row a holds a's codes with a + 1 to the last department; the last
// row is empty or left out) or the whole chart (row a holds a's codes with every department, "-"
// for a itself, each pair the same both ways). Blanks between codes are ignored; lower-case
// letters count as capitals, as on the chart screen.

#include <cstdint>
#include <string>
#include <vector>

namespace kovir {

struct ChartRow {
  std::string text;
  std::uint32_t line = 1;
};

struct ChartFault {
  std::uint32_t line = 1;
  std::string field;
  std::string why;
};

// The codes of the pairs a < b of `departments` departments (row a - 1 holds a's codes with
// a + 1 to the last, in capitals), or nothing sound when `faults` gets any; `rows_line` is where
// the rows begin.
std::vector<std::string> chart_codes(const std::vector<ChartRow>& rows, int departments,
                                     std::uint32_t rows_line, std::vector<ChartFault>& faults);

}  // namespace kovir
