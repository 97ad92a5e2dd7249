#pragma once
// The tests' own reading of a run report: each layout's grid rated again by brute force.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kovir::testing {

// The total closeness rating of a report's grid (rows of letters, ■ for an unused square) by
// brute force: every pair of departments that share a side anywhere counts once with the value
// of its code in `codes` (the problem line's closeness_codes), and the sum is doubled.
float brute_force_rating(const nlohmann::json& grid, const nlohmann::json& codes);

// What is wrong with a report's lines (empty when nothing): a layout whose grid does not re-rate
// to its rating, a layout shown below its threshold or not shown above it, an end line whose
// best layout is not the last one that became the best.
std::vector<std::string> report_faults(const std::vector<nlohmann::json>& lines);

}  // namespace kovir::testing
