#pragma once
// `kovir-replay --through`: once the key script has run out, the keys that go on, to the
// program's end: Space at the relations chart's closing prompt (confirmed as it stands), Enter
// at each layout shown, Space at the optimum layout's animation and Esc at its last prompt.
// Each is given once where it goes on, so that a wait it does not end (a reply being typed, a
// printer's error box) ends the replay as a used-up script does.

#include <optional>

#include "generation/run_observer.h"
#include "shell/key.h"

namespace kovir {

class ThroughKeys final : public RunObserver, private GenerationView {
 public:
  // The key that goes on at this wait, if one does; `typing` tells that a reply is being typed.
  std::optional<Key> next(bool typing);

  void problem_entered(const Records& records) override;
  GenerationView& watching(GenerationView& screens) override;
  void layout_seeded(double /*seconds_since_midnight*/) override {}
  void generation_done(const Records& records) override;

 private:
  void prepare() override;
  void header(int layout, int iteration) override;
  void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) override;
  void iteration_done(int iteration, float best_rating) override;

  enum class Stage { Entry, Generation, Optimum };
  GenerationView* screens_ = nullptr;
  Stage stage_ = Stage::Entry;
  int given_ = 0;  // keys given in this stage
  int shown_ = 0;  // layouts shown so far
};

}  // namespace kovir
