#pragma once
// A problem as the entry screens take it in: the plant, the run parameters, the departments'
// areas and the relations chart. A problem file holds one, the entry screens are typed from
// one, and a run keeps the one that was typed.

#include <string>
#include <vector>

#include "shell/records.h"

namespace kovir {

// The longest texts a problem file may give, in characters.
inline constexpr std::size_t kLongestTitle = 100;
inline constexpr std::size_t kLongestAuthor = 100;
inline constexpr std::size_t kLongestNotes = 1000;
inline constexpr std::size_t kLongestName = 60;

// What a problem file says of its problem beyond what the screens take in: each none or one line
// of text, shown at the top of the run book and in the run report, kept by a saved problem.
struct ProblemLabels {
  std::string title;   // the exercise's title
  std::string author;  // who worked it (a student's name)
  std::string notes;   // a line of notes
  bool operator==(const ProblemLabels&) const = default;
};

struct PlantProblem {
  float plant_length = 0;
  float plant_width = 0;
  float unit_square_side = 10;
  float department_count = 0;   // the departments are 1 to its whole part
  int minimum_degree_rank = 1;  // 1 (A) to 6 (X)
  float minimum_rating = 0;
  float layouts_per_iteration = 1;
  std::vector<float> areas;              // department d at d - 1
  std::vector<std::string> names;        // none, or one a department; shown in the run book only
  std::vector<std::string> chart_codes;  // row a - 1: the codes of a with a + 1 to the last, A to X
  ProblemLabels labels;
  // The from-to chart of flows, for the study only: none, or row a - 1 the flows from a to every
  // department (its own flow, on the diagonal, counts for nothing).
  std::vector<std::vector<float>> flows;

  int departments() const { return whole_departments(department_count); }
  // The code of the pair a < b.
  char code(int a, int b) const {
    return chart_codes[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - a - 1)];
  }
  bool operator==(const PlantProblem&) const = default;
};

// The problem as the entry screens left it in the records once the chart was confirmed, with
// `names` if they are one a department, `labels`, and `flows` if they are a row a department.
PlantProblem problem_of(const Records& records, const std::vector<std::string>& names = {},
                        const ProblemLabels& labels = {},
                        const std::vector<std::vector<float>>& flows = {});

}  // namespace kovir
