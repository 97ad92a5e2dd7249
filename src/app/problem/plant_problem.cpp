/*
 * Copies the problem out of the run's records into the form a problem file gives, shifting indexes
 * that the two count differently.
 */
#include "app/problem/plant_problem.h"

#include "shell/numbers.h"

namespace kovir {

PlantProblem problem_of(const Records& r, const std::vector<std::string>& names,
                        const ProblemLabels& labels, const std::vector<std::vector<float>>& flows) {
  PlantProblem p;
  p.labels = labels;
  p.plant_length = r.plant_length;
  p.plant_width = r.plant_width;
  p.unit_square_side = r.unit_square_side;
  p.department_count = r.department_count;
  p.minimum_degree_rank = nearest_index(r.minimum_degree_rank);
  p.minimum_rating = r.rating_thresholds[0];
  p.layouts_per_iteration = r.layouts_per_iteration;
  const int n = r.departments();
  for (int d = 1; d <= n; ++d) p.areas.push_back(r.department_areas[static_cast<std::size_t>(d)]);
  if (static_cast<int>(names.size()) == n) p.names = names;
  if (static_cast<int>(flows.size()) == n) p.flows = flows;
  for (int a = 1; a < n; ++a) {
    std::string row;
    // The pair a < b stands at (a - 1, b - 2): with 3 departments, row 1 takes (0, 0) and (0, 1),
    // and row 2 takes (1, 1).
    for (int b = a + 1; b <= n; ++b) row += r.closeness_letter_chart(a - 1, b - 2);
    p.chart_codes.push_back(row);
  }
  return p;
}

}  // namespace kovir
