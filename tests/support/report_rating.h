#pragma once
// The tests' own reading of a run report: each layout's grid rated again by brute force.

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kovir::testing {

// The pairs of departments (numbers, the lower first) that share a side anywhere in a report's
// grid (rows of letters, ■ for an unused square), found square by square.
std::set<std::pair<int, int>> brute_force_touching(const nlohmann::json& grid);

// The total closeness rating of a report's grid by brute force: every pair of departments that
// share a side anywhere counts once with the value of its code in `codes` (the problem line's
// closeness_codes), and the sum is doubled.
float brute_force_rating(const nlohmann::json& grid, const nlohmann::json& codes);

// What is wrong with a report's lines (empty when nothing): a report that does not begin with
// its run and problem lines, a layout whose grid does not re-rate to its rating, whose touching
// pairs are not the grid's or do not add up to its rating, a layout shown below its threshold
// or not shown above it, an end line whose best layout is not the last one that became the best.
std::vector<std::string> report_faults(const std::vector<nlohmann::json>& lines);

}  // namespace kovir::testing
