#pragma once
// Watches a run from outside the screens (for a run report): the flow tells it of the entered
// problem, lets it watch what generation shows, tells it each clock value a layout is seeded
// from, and the end of generation. It never changes what the program does.

#include "generation/generation_view.h"
#include "shell/records.h"

namespace kovir {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The relations chart is confirmed: the whole problem is in the records.
  virtual void problem_entered(const Records& records) = 0;
  // The view that generation is to use in place of `screens`: it passes every call on to them.
  virtual GenerationView& watching(GenerationView& screens) = 0;
  // The clock value that the layout about to be built is seeded from.
  virtual void layout_seeded(double seconds_since_midnight) = 0;
  // The three iterations are over: the best layout and its rating are in the records.
  virtual void generation_done(const Records& records) = 0;
};

}  // namespace kovir
