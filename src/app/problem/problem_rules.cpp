/*
 * Checks the parts of a plant problem that rest on more than one value: the relations chart, the
 * unit square side against the plant, and the department areas against the squares the plant has.
 * Each fault carries the line it belongs to, the field and the reason. `chart_codes` picks one of
 * two readings of the chart and brings both to the same result, a string of codes for each
 * department with the departments after it. `side_fault` and `area_faults` leave the verdict to
 * `plant_fit` and `area_verdict`, and turn it into a message with the numbers behind it.
 */
#include "app/problem/problem_rules.h"

#include "entry/entry_rules.h"
#include "shell/numbers.h"
#include "shell/records.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {

using Codes = std::vector<std::string>;

// A number in a message: its shortest text.
std::string shown(float value) {
  return float_chars(value, FloatForm::Shortest);
}

// The characters of a row (a UTF-8 sequence is one), blanks left out, a to z in capitals.
Codes characters_of(const std::string& text) {
  // Positions in the result are what the chart readers count by, so a multi-byte character must
  // stay one entry: an accented letter typed for a code then gives one fault and leaves the codes
  // after it in their places.
  Codes characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone sets the length. A stray continuation byte (0x80 to 0xBF) counts as a
    // character of its own, and `substr` cuts short a sequence that the end of the text breaks
    // off.
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    const std::string character = text.substr(i, length);
    i += length;
    if (character != " " && character != "\t") characters.push_back(in_capitals(character));
  }
  return characters;
}

std::string department(int d) {
  return std::to_string(d);
}

std::string row_field(int a) {
  return "chart row " + department(a);
}

std::string not_a_code(const std::string& code, int a, int b) {
  return "'" + code + "' for departments " + department(a) + " and " + department(b) +
         " is not one of A E I O U X";
}

// Reads the chart as the rows above the diagonal: row a holds the codes of department a with a+1
// to n, so n - a of them. It goes on after a fault to gather the others, which leaves the returned
// rows short or missing; they are complete only if no fault was added.
Codes triangle(const std::vector<ChartRow>& rows, int n, std::uint32_t rows_line,
               std::vector<ProblemFault>& faults) {
  const auto count = static_cast<int>(rows.size());
  // An nth row is let through when it is blank, as the last department has no departments after
  // it. Any other surplus leaves the shape of the chart in doubt, so one fault stands for the
  // whole chart and no row is read.
  if (count > n || (count == n && !characters_of(rows.back().text).empty())) {
    faults.push_back(
        {rows[static_cast<std::size_t>(std::min(count, n) - 1)].line, "relations chart",
         std::to_string(count) + " rows for " + department(n) +
             " departments: the upper triangle has " + department(n - 1) +
             " rows, the whole chart " + department(n) + " rows of " + department(n) + " codes"});
    return {};
  }
  Codes codes;
  for (int a = 1; a < n; ++a) {
    const std::string range = department(a + 1) + (a + 1 < n ? " to " + department(n) : "");
    if (a > count) {
      // A row that isn't there has no line of its own, so the fault takes the line of the rows as
      // a whole.
      faults.push_back(
          {rows_line, row_field(a),
           "missing: the codes of department " + department(a) + " with departments " + range});
      continue;
    }
    const ChartRow& row = rows[static_cast<std::size_t>(a - 1)];
    const Codes characters = characters_of(row.text);
    std::string row_codes;
    for (int b = a + 1; b <= n; ++b) {
      // The first code of row a belongs to department a+1. With n = 5, row 2 has three codes: b =
      // 3, 4 and 5 are read from k = 0, 1 and 2.
      const auto k = static_cast<std::size_t>(b - a - 1);
      if (k >= characters.size()) {
        faults.push_back(
            {row.line, row_field(a),
             "no code for the pair of departments " + department(a) + " and " + department(b)});
      } else if (closeness_rank(characters[k]) == 0) {
        faults.push_back({row.line, row_field(a), not_a_code(characters[k], a, b)});
      } else {
        row_codes += characters[k];
      }
    }
    // Codes past the last pair are never looked at by the loop above, so they are reported here by
    // their number.
    if (static_cast<int>(characters.size()) > n - a) {
      faults.push_back({row.line, row_field(a),
                        std::to_string(characters.size()) + " codes, and department " +
                            department(a) + " has " + department(n - a) +
                            " pairs, with departments " + range});
    }
    codes.push_back(row_codes);
  }
  return codes;
}

// Every row whole, "-" on the diagonal, each code a closeness code: then the pairs below the
// diagonal must be those above it.
Codes whole_chart(const std::vector<ChartRow>& rows, int n, std::vector<ProblemFault>& faults) {
  // The chart is read in two passes. The comparison across the diagonal indexes every row up to n,
  // so it runs only once each row is known to have n entries.
  std::vector<Codes> chart;
  bool sound = true;
  for (int a = 1; a <= n; ++a) {
    const ChartRow& row = rows[static_cast<std::size_t>(a - 1)];
    Codes characters = characters_of(row.text);
    if (static_cast<int>(characters.size()) != n) {
      faults.push_back({row.line, row_field(a),
                        std::to_string(characters.size()) +
                            " codes; a row of the whole chart has " + department(n) +
                            ", '-' for the department itself"});
      sound = false;
      chart.emplace_back();
      continue;
    }
    for (int b = 1; b <= n; ++b) {
      const std::string& code = characters[static_cast<std::size_t>(b - 1)];
      if (a == b && code != "-") {
        faults.push_back({row.line, row_field(a),
                          "'" + code + "' for department " + department(a) +
                              " with itself, where the whole chart has '-'"});
        sound = false;
      } else if (a != b && closeness_rank(code) == 0) {
        faults.push_back({row.line, row_field(a), not_a_code(code, a, b)});
        sound = false;
      }
    }
    chart.push_back(std::move(characters));
  }
  if (!sound) return {};
  Codes codes;
  for (int a = 1; a < n; ++a) {
    std::string row_codes;
    for (int b = a + 1; b <= n; ++b) {
      const std::string& above =
          chart[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)];
      const std::string& below =
          chart[static_cast<std::size_t>(b - 1)][static_cast<std::size_t>(a - 1)];
      // The fault goes to the lower row, the later of the two. If row 1 has A for department 3 and
      // row 3 has E for department 1, row 3 is told that departments 3 and 1 are E here and A in
      // row 1. The code above the diagonal is the one kept.
      if (above != below) {
        faults.push_back({rows[static_cast<std::size_t>(b - 1)].line, row_field(b),
                          "departments " + department(b) + " and " + department(a) + " are " +
                              below + " here and " + above + " in row " + department(a) +
                              ": the chart is the same both ways"});
      }
      row_codes += above;
    }
    codes.push_back(row_codes);
  }
  return codes;
}

}  // namespace

// Faults are appended to `faults`, and the codes returned are usable only if none were added.
std::vector<std::string> chart_codes(const std::vector<ChartRow>& rows, int departments,
                                     std::uint32_t rows_line, std::vector<ProblemFault>& faults) {
  const auto count = static_cast<int>(rows.size());
  // The first row decides between the shapes. For 4 departments, four rows that begin with "- A E
  // I" are a whole chart; a first row of "A E I" has 3 characters and is read as a triangle, whose
  // fourth row must then be blank.
  const bool whole = count == departments && count > 0 &&
                     static_cast<int>(characters_of(rows.front().text).size()) == departments;
  return whole ? whole_chart(rows, departments, faults)
               : triangle(rows, departments, rows_line, faults);
}

// Gives at most one fault, the one `plant_fit` names, and nothing when the plant fits. The count
// used is `department_count`, which is held apart from the list of areas and may differ from its
// length.
std::optional<ProblemFault> side_fault(const PlantProblem& p, std::uint32_t side_line) {
  const PlantGround plant{p.plant_length, p.plant_width, p.unit_square_side};
  const std::string side = shown(p.unit_square_side);
  const std::string grid = shown(plant.grid_columns()) + " columns by " + shown(plant.grid_rows()) +
                           " rows of unit squares";
  std::string why;
  switch (plant_fit(plant, p.department_count)) {
    case PlantFit::Fits:
      return std::nullopt;
    case PlantFit::SideRoundsToZero:
      why = side + " is 0 taken to the nearest whole number";
      break;
    case PlantFit::NotAMultiple:
      // Both the side as given and the rounded values are shown, since the rounded ones are what
      // must divide: a side of 2.4 and a length of 99.2 are given as 2 and 99.
      why = side +
            " does not divide the plant: the length and the width taken to the nearest "
            "whole numbers (" +
            shown(nearest_whole(p.plant_length)) + " and " + shown(nearest_whole(p.plant_width)) +
            ") must be multiples of the side taken so (" +
            shown(nearest_whole(p.unit_square_side)) + ")";
      break;
    case PlantFit::GridTooLarge:
      why = "the plant would be " + grid + "; a layout is drawn with at most " +
            std::to_string(kMaxGridColumns) + " by " + std::to_string(kMaxGridRows);
      break;
    case PlantFit::NoWholeSquare:
      why = "the plant would be " + grid + ", not one whole unit square across and down";
      break;
    case PlantFit::BeyondPrecision:
      why =
          "the area of the plant or of its unit square is beyond the range of the program's "
          "numbers";
      break;
    case PlantFit::FewerSquaresThanDepartments:
      why = "the plant has " + shown(plant.whole_squares()) +
            " whole unit squares, fewer than the " + shown(p.department_count) +
            " departments, which need one each";
      break;
  }
  return ProblemFault{side_line, "unit square side", why};
}

// Takes the departments in order, each judged with the squares of those accepted before it.
// `area_lines` must have a line for each department, in the same order as the areas.
std::vector<ProblemFault> area_faults(const PlantProblem& p,
                                      const std::vector<std::uint32_t>& area_lines) {
  std::vector<ProblemFault> faults;
  const PlantGround plant{p.plant_length, p.plant_width, p.unit_square_side};
  const float capacity = plant.whole_squares();
  float used_total = 0;
  for (int d = 1; d <= p.departments(); ++d) {
    const auto at = static_cast<std::size_t>(d - 1);
    const float area = p.areas[at];
    const float squares = unit_squares_of(area, p.unit_square_side);
    // The sum is kept only on acceptance, so a refused area doesn't weigh on the later ones. If 12
    // squares are accepted and the next 10 exceed a capacity of 20, a third department of 5 is
    // judged at 17, not 27.
    const float total = used_total + squares;
    const std::string field = "area of department " + std::to_string(d);
    const std::string full =
        "with it the departments fill all " + shown(capacity) + " unit squares of the plant, ";
    switch (area_verdict(d, p.department_count, squares, total, capacity)) {
      case AreaVerdict::TooSmall:
        faults.push_back({area_lines[at], field,
                          shown(area) + " is not one whole unit square, whose area is " +
                              shown(p.unit_square_side * p.unit_square_side)});
        break;
      case AreaVerdict::NoVacancy:
        // The plant is full with departments still to place, so the check ends here instead of
        // refusing each later area for the same cause. After the last listed area the message
        // points to the department count, as there is no next area to name.
        faults.push_back(
            {area_lines[at], field,
             full + (d < p.departments()
                         ? "and department " + std::to_string(d + 1) + " is still to come"
                         : "and the department count " + shown(p.department_count) +
                               " asks for one more")});
        return faults;
      case AreaVerdict::Exceeds:
        faults.push_back({area_lines[at], field,
                          "the departments need " + shown(total) + " unit squares, the plant has " +
                              shown(capacity)});
        break;
      case AreaVerdict::Accepted:
        used_total = total;
        break;
    }
  }
  return faults;
}

}  // namespace kovir
