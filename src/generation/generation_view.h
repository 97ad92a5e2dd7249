#pragma once
// What generation shows the user, implemented by the generation screens. The engine calls these
// in a fixed order: prepare once; then for every layout header, then built, and show for a
// layout that reaches its iteration's threshold; iteration_done after the last layout of each
// iteration.

#include "shell/records.h"

namespace kovir {

class LayoutMaker;

class GenerationView {
 public:
  virtual ~GenerationView() = default;
  // Before the first iteration: the generation title, the department legend, the drawing scale
  // and the layout area.
  virtual void prepare() = 0;
  // The start of layout `layout` of iteration `iteration` (1 to 3): its header, the cleared
  // layout area and the one-second pause.
  virtual void header(int layout, int iteration) = 0;
  // A layout has just been built, before it is shown or not: its placement order and rating are
  // in the records, and `maker` tells the pairs that meet in it and lays it on request. Nothing
  // of what the user sees comes of it.
  virtual void built(int /*layout*/, int /*iteration*/, const Records& /*records*/,
                     LayoutMaker& /*maker*/) {}
  // A shown layout: its grid, laid in full, and its rating, which is also the records' printed
  // rating. Draws them and returns when the user goes on (the user may print it first).
  virtual void show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) = 0;
  // The end of an iteration: its tone and the best rating so far.
  virtual void iteration_done(int iteration, float best_rating) = 0;
};

}  // namespace kovir
