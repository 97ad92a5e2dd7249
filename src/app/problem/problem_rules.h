#pragma once
// The rules a problem read from a file is judged by, apart from the reading: the entry screens'
// own rules for the side and the areas, and the relations chart's rows.
//
// The relations chart of a problem file: a row of codes a department, either the upper triangle
// that the chart screen asks (row a holds a's codes with a + 1 to the last department; the last
// row is empty or left out) or the whole chart (row a holds a's codes with every department, "-"
// for a itself, each pair the same both ways). Blanks between codes are ignored; lower-case
// letters count as capitals, as on the chart screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/problem/plant_problem.h"

namespace kovir {

struct ChartRow {
  std::string text;
  std::uint32_t line = 1;
};

// A fault of a problem file: its line, the field and why.
struct ProblemFault {
  std::uint32_t line = 1;
  std::string field;
  std::string why;
};

// Why the side does not fit the plant for its departments, if it does not; `side_line` is where
// the side stands. For a problem whose plant, side and department count are sound.
std::optional<ProblemFault> side_fault(const PlantProblem& problem, std::uint32_t side_line);

// The areas in turn, as the areas screen takes them: one that makes no whole unit square or
// needs more squares than the plant has is a fault, and the first that fills the plant before
// the last department ends the judging (the screen then asks every area again). For a problem
// whose plant fits its side and whose areas are numbers above 0, at `area_lines`.
std::vector<ProblemFault> area_faults(const PlantProblem& problem,
                                      const std::vector<std::uint32_t>& area_lines);

// The codes of the pairs a < b of `departments` departments (row a - 1 holds a's codes with
// a + 1 to the last, in capitals), or nothing sound when `faults` gets any; `rows_line` is where
// the rows begin.
std::vector<std::string> chart_codes(const std::vector<ChartRow>& rows, int departments,
                                     std::uint32_t rows_line, std::vector<ProblemFault>& faults);

}  // namespace kovir
