#include "app/outputs/run_observers.h"

namespace kovir {

void RunObservers::problem_entered(const Records& records) {
  for (RunObserver* o : observers_) o->problem_entered(records);
}

// The first added sees the screens' calls first and passes them on to the screens last.
GenerationView& RunObservers::watching(GenerationView& screens) {
  GenerationView* view = &screens;
  for (auto o = observers_.rbegin(); o != observers_.rend(); ++o) view = &(*o)->watching(*view);
  return *view;
}

void RunObservers::layout_seeded(double seconds_since_midnight) {
  for (RunObserver* o : observers_) o->layout_seeded(seconds_since_midnight);
}

void RunObservers::generation_done(const Records& records) {
  for (RunObserver* o : observers_) o->generation_done(records);
}

}  // namespace kovir
