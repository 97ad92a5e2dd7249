#pragma once
// What `--problem`, `--save-problem`, `--book` and `--study` add to a run of either program:
// the problem file read and checked before anything runs, its keys typed in first, the problem
// saved and studied once the chart is confirmed, and the run book written at the end.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/outputs/run_observers.h"
#include "app/problem/plant_problem.h"
#include "app/program/front_door.h"

namespace kovir {

class Printer;
class ProblemSaving;
class RunBook;
class StudyFile;

class RunFiles {
 public:
  // Throws ProblemFileFaults for a problem file with faults, and NewFileError when the saved
  // problem or the run book cannot be made where asked.
  explicit RunFiles(const Options& options);
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  bool has_problem() const { return problem_.has_value(); }
  // The title, author and notes of the problem file, if any.
  ProblemLabels labels() const;
  // The problem file's from-to chart of flows, a row a department; none without one.
  std::vector<std::vector<float>> flows() const {
    return problem_ ? problem_->flows : std::vector<std::vector<float>>{};
  }
  // The key script that types the problem in up to the chart's closing prompt ("" without a
  // problem file), and how many keys it has.
  const std::string& problem_keys() const { return keys_; }
  std::size_t problem_key_count() const { return key_count_; }

  // Adds the watchers of the run these files need.
  void watch(RunObservers& observers);
  // The printer the program is to use: `printer`, watched by the run book (which tells which
  // layouts were printed) when there is one.
  Printer& watching_printer(Printer& printer);
  // After the run, however it ended: writes the run book. Throws NewFileError when the book or
  // the saved problem could not be written (the run went on without them).
  void finish();
  // For a run stopped short, which writes nothing more: the files written while it ran ("the
  // saved problem FILE"), and those asked for that were not.
  std::vector<std::string> written() const;
  std::vector<std::string> not_written() const;

 private:
  std::optional<PlantProblem> problem_;
  std::string keys_;
  std::size_t key_count_ = 0;
  std::unique_ptr<ProblemSaving> saving_;
  std::unique_ptr<RunBook> book_;
  std::unique_ptr<StudyFile> study_;
  std::string saving_path_;
  std::string book_path_;
  std::string study_path_;
};

// The command line as a shell would take it back: each word quoted where it needs it.
std::string command_line(const std::vector<std::string>& words);
// The command line as the run book tells it: the program by its name, wherever it was started
// from (the folders it lies in are the machine's, not the run's); the files as they were named.
std::string book_command(const std::vector<std::string>& words);

}  // namespace kovir
