#pragma once
// `--study FILE`: once the chart is confirmed, the study of the problem (docs/study.md) written
// as one JSON object, never over an existing file.

#include <optional>
#include <string>
#include <vector>

#include "generation/run_observer.h"

namespace kovir {

class StudyFile final : public RunObserver {
 public:
  // `flows` is the problem file's from-to chart, if any. Throws NewFileError when FILE cannot
  // be made.
  StudyFile(std::string path, std::vector<std::vector<float>> flows);

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override { return screens; }
  void layout_seeded(double /*seconds_since_midnight*/) override {}
  void generation_done(const Records& /*records*/) override {}

  // Why the file could not be written, if it could not.
  const std::optional<std::string>& failure() const { return failure_; }
  bool written() const { return written_; }

 private:
  std::string path_;
  std::vector<std::vector<float>> flows_;
  std::optional<std::string> failure_;
  bool written_ = false;
};

}  // namespace kovir
