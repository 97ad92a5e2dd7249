#pragma once
// Several watchers of one run (the run report, the run book, the saved problem) as the one
// observer a session takes: each is told everything, in the order they were added, and the
// view generation uses passes through every one of them.

#include <vector>

#include "generation/run_observer.h"

namespace kovir {

class RunObservers final : public RunObserver {
 public:
  // `observer` must outlive this.
  void add(RunObserver& observer) { observers_.push_back(&observer); }
  bool empty() const { return observers_.empty(); }

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override;
  void layout_seeded(double seconds_since_midnight) override;
  void generation_done(const Records& records) override;

 private:
  std::vector<RunObserver*> observers_;
};

}  // namespace kovir
