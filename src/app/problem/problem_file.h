#pragma once
// Problem files: a problem in TOML, written by hand or by `--save-problem`, read by
// `--problem`. A file is checked whole before the first screen by the rules the entry screens
// apply, so that a file that passes is typed in without a single refusal; each fault is one
// message "FILE:LINE: field: why". The format is described in docs/problem-file.md.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/problem/plant_problem.h"

namespace kovir {

// The version of the format this program reads and writes.
inline constexpr int kProblemFileVersion = 1;
// A longer file is no problem file.
inline constexpr std::size_t kLongestProblemFile = 1U << 20;

struct ProblemFileFaults : std::runtime_error {
  explicit ProblemFileFaults(std::vector<std::string> fault_messages);
  std::vector<std::string> messages;  // one a fault, in the order of their lines
};

// Reads and checks the problem file at `path`. Throws ProblemFileFaults when the file cannot be
// read, is no TOML, or holds anything that the entry screens would refuse.
PlantProblem read_problem_file(const std::string& path);
// The same for the text of a file; `name` is the file's name in the messages.
PlantProblem parse_problem(std::string_view text, const std::string& name);

// The problem as a problem file, with `heading` (lines of text) as its first comment.
std::string problem_file_text(const PlantProblem& problem, const std::string& heading = "");

}  // namespace kovir
