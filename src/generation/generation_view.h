#pragma once
// What generation shows the user, implemented by the generation screens. The engine calls these
// in a fixed order: prepare once; then for every layout header, and show for a layout that
// reaches its iteration's threshold; iteration_done after the last layout of each iteration.

namespace kovir {

class GenerationView {
 public:
  virtual ~GenerationView() = default;
  // Before the first iteration: the generation title, the department legend, the drawing scale
  // and the layout area.
  virtual void prepare() = 0;
  // The start of layout `layout` of iteration `iteration` (1 to 3): its header, the cleared
  // layout area and the one-second pause.
  virtual void header(int layout, int iteration) = 0;
  // A shown layout, whose grid and printed rating are in the records: drawn with its rating;
  // returns when the user goes on (the user may print it first).
  virtual void show(int layout, int iteration, float rating) = 0;
  // The end of an iteration: its tone and the best rating so far.
  virtual void iteration_done(int iteration, float best_rating) = 0;
};

}  // namespace kovir
