#pragma once
// A problem typed into the entry screens as a user types it: the keys past the help pages, the
// replies of the parameters screen and its Enter, the areas and the Space that confirms them,
// and a code for every pair of the relations chart, which then waits at its closing prompt
// (Backspace modifies a pair, Space goes on).

#include <cstddef>
#include <optional>
#include <string>

#include "app/problem/plant_problem.h"

namespace kovir {

// The longest reply line input takes.
inline constexpr std::size_t kLongestReply = 255;

// The text to type for `value` so that the screen, reading the number at the start of its first
// `characters` characters, holds exactly `value`: it begins with one of the digits 1 to 9 (as
// every numeric reply must), in fixed notation where that does, else with an exponent. None for
// a value that no reply of that length gives (0, a negative or a non-finite value, or one that
// needs more characters).
std::optional<std::string> typed_number(float value, std::size_t characters = kLongestReply);

// The key script of a problem, screen by screen.
struct ProblemKeys {
  std::string help;   // the three help pages and the menu's Space
  std::string plant;  // the seven fields and the Enter of the closing prompt
  std::string areas;  // every area and the Space of the closing prompt
  std::string chart;  // every pair's code, row by row
  std::string whole() const { return help + plant + areas + chart; }
};

// For a problem that passed the problem file's check (every value can be typed, and every
// screen accepts it at once). The minimum rating 0 is typed as the empty reply that gives it;
// every other value is typed as it is.
ProblemKeys problem_keys(const PlantProblem& problem);

}  // namespace kovir
