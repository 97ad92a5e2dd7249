/*
 * Chooses the next key from the stage of the run and the number of keys already given in it. The
 * observer calls move the stage on and reset that number, while the view calls pass through to the
 * real screens, with show() counting layouts on the way.
 */
#include "app/program/through_keys.h"

namespace kovir {

std::optional<Key> ThroughKeys::next(bool typing) {
  if (typing) return std::nullopt;
  switch (stage_) {
    case Stage::Entry:
      // The chart's closing prompt (where a problem file's keys end), or the title's menu.
      if (given_ > 0) return std::nullopt;
      ++given_;
      return Key::character(kSpace);
    case Stage::Generation:
      // One Enter for each layout shown: with shown_ at 3 and given_ at 2 one more is given, then
      // none until show() runs again.
      if (given_ >= shown_) return std::nullopt;
      ++given_;
      return Key::character(kEnter);
    case Stage::Optimum:
      if (given_ >= 2) return std::nullopt;
      return Key::character(given_++ == 0 ? kSpace : kEsc);
  }
  return std::nullopt;
}

void ThroughKeys::problem_entered(const Records& /*records*/) {
  stage_ = Stage::Generation;
  given_ = 0;
}

GenerationView& ThroughKeys::watching(GenerationView& screens) {
  screens_ = &screens;
  // Standing in for the screens lets show() count; screens_ must be set before any view call is
  // forwarded.
  return *this;
}

void ThroughKeys::generation_done(const Records& /*records*/) {
  stage_ = Stage::Optimum;
  given_ = 0;
}

void ThroughKeys::prepare() {
  screens_->prepare();
}

void ThroughKeys::header(int layout, int iteration) {
  screens_->header(layout, iteration);
}

void ThroughKeys::show(int layout, int iteration, float rating, const Table<LayoutCell>& grid) {
  ++shown_;
  screens_->show(layout, iteration, rating, grid);
}

void ThroughKeys::iteration_done(int iteration, float best_rating) {
  screens_->iteration_done(iteration, best_rating);
}

}  // namespace kovir
