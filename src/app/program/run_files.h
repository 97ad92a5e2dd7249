#pragma once
// What `--problem`, `--save-problem` and `--book` add to a run of either program: the problem
// file read and checked before anything runs, its keys typed in first, the problem saved once
// the chart is confirmed, and the run book written at the end.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program/front_door.h"
#include "app/problem/plant_problem.h"
#include "app/outputs/run_observers.h"

namespace kovir {

class ProblemSaving;
class RunBook;

class RunFiles {
 public:
  // Throws ProblemFileFaults for a problem file with faults, and NewFileError when the saved
  // problem or the run book cannot be made where asked.
  explicit RunFiles(const Options& options);
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  bool has_problem() const { return problem_.has_value(); }
  // The key script that types the problem in up to the chart's closing prompt ("" without a
  // problem file), and how many keys it has.
  const std::string& problem_keys() const { return keys_; }
  std::size_t problem_key_count() const { return key_count_; }

  // Adds the watchers of the run these files need.
  void watch(RunObservers& observers);
  // After the run, however it ended: writes the run book. Throws NewFileError when the book or
  // the saved problem could not be written (the run went on without them).
  void finish();

 private:
  std::optional<PlantProblem> problem_;
  std::string keys_;
  std::size_t key_count_ = 0;
  std::unique_ptr<ProblemSaving> saving_;
  std::unique_ptr<RunBook> book_;
};

// The command line as a shell would take it back: each word quoted where it needs it.
std::string command_line(const std::vector<std::string>& words);

}  // namespace kovir
