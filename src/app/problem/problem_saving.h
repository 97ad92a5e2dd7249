#pragma once
// `--save-problem FILE`: the problem as it was typed, written as a problem file once the chart
// is confirmed, so that a problem typed by hand can be handed out.

#include <optional>
#include <string>
#include <vector>

#include "app/problem/plant_problem.h"
#include "generation/run_observer.h"

namespace kovir {

class ProblemSaving final : public RunObserver {
 public:
  // `names` go into the file with the problem when they are one a department, and `labels` and
  // `flows` with them (those of a problem file the run was opened from). Throws NewFileError when
  // FILE cannot be made.
  ProblemSaving(std::string path, std::vector<std::string> names, ProblemLabels labels = {},
                std::vector<std::vector<float>> flows = {});

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override { return screens; }
  void layout_seeded(double /*seconds_since_midnight*/) override {}
  void generation_done(const Records& /*records*/) override {}

  // Why the file could not be written, if it could not; the run went on without it.
  const std::optional<std::string>& failure() const { return failure_; }
  // Whether the file is written (the chart was confirmed and the file made).
  bool saved() const { return saved_; }

 private:
  std::string path_;
  std::vector<std::string> names_;
  ProblemLabels labels_;
  std::vector<std::vector<float>> flows_;
  std::optional<std::string> failure_;
  bool saved_ = false;
};

}  // namespace kovir
