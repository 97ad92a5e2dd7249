/*
 * Joins page, console, keyboard and backend: the constructor gives the backend the page and the
 * keyboard, and read_key and poll_key take out the keys that were pressed into the buffer.
 */
#include "shell/machine.h"

namespace kovir {

Machine::Machine(Backend& backend, const Font& large_font, const Font& small_font, Printer& printer,
                 Random& random)
    : backend_(backend),
      printer_(printer),
      random_(random),
      page_(large_font, small_font),
      console_(page_, *this) {
  backend_.attach(page_, keyboard_);
}

void Machine::set_mode(PageMode mode) {
  if (page_.set_mode(mode)) console_.home();
}

void Machine::clear_screen() {
  const bool whole = !page_.region().has_value();
  page_.clear();
  if (whole) console_.home();
}

void Machine::set_colours(int text_colour, int background_display_colour) {
  console_.set_colour(text_colour);
  page_.set_background(background_display_colour);
}

Key Machine::read_key() {
  while (keyboard_.empty()) backend_.wait_for_press(std::nullopt);
  // The loop goes on when a wait ends with the buffer still empty, so take() has a key to give
  // here.
  return *keyboard_.take();
}

std::optional<Key> Machine::poll_key() {
  if (keyboard_.empty()) backend_.poll();
  return keyboard_.take();
}

bool Machine::wait_for_press(std::optional<double> limit_s) {
  return backend_.wait_for_press(limit_s);
}

}  // namespace kovir
