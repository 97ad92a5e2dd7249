#pragma once
// The machine the screens run on: the page and its console, the keyboard, the speaker, the
// printer, the clock and the random source. Every wait goes through the backend.

#include <optional>

#include "shell/backend.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "shell/line_printer.h"
#include "shell/page.h"
#include "shell/printer.h"
#include "shell/random.h"

namespace kovir {

class Machine final : public KeySource {
 public:
  Machine(Backend& backend, const Font& large_font, const Font& small_font, Printer& printer,
          Random& random);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Page& page() { return page_; }
  const Page& page() const { return page_; }
  Console& console() { return console_; }
  Printer& printer() { return printer_; }
  LinePrinter& line_printer() { return line_printer_; }
  Random& random() { return random_; }
  Keyboard& keyboard() { return keyboard_; }

  // Sets the page mode: a new mode clears the page, restores the palette and homes the cursor.
  void set_mode(PageMode mode);
  // Clears the drawing region while one is set; otherwise the whole page, cursor to row 1 col 1.
  void clear_screen();
  // Text colour and the display colour of colour 0, in one call as the screens set them.
  void set_colours(int text_colour, int background_display_colour);

  // Waits for a key and takes it.
  Key read_key() override;
  // Takes a waiting key, or nothing, without waiting.
  std::optional<Key> poll_key();
  // Waits until a key is newly pressed (it stays in the buffer) or limit_s seconds pass.
  bool wait_for_press(std::optional<double> limit_s = std::nullopt);
  // A pause that a key press ends early; the key stays in the buffer.
  void pause_s(double seconds) { wait_for_press(seconds); }
  void frame_done() { backend_.frame_done(); }
  // A failed step is about to be tried again (see Backend::before_retry).
  void before_retry() { backend_.before_retry(); }
  // A printing step was carried out (see Backend::outside_done).
  void outside_done() { backend_.outside_done(); }

  void tell(const std::string& message) { backend_.tell(message); }

  void tone(float frequency_hz, float duration_ticks) {
    backend_.tone(frequency_hz, duration_ticks);
  }
  double clock_s() { return backend_.clock_s(); }

  void show_input_cursor(std::optional<InputCursor> cursor) override {
    backend_.show_input_cursor(cursor);
  }

 private:
  Backend& backend_;
  Printer& printer_;
  LinePrinter line_printer_{printer_};
  Random& random_;
  Page page_;
  Console console_;
  Keyboard keyboard_;
};

}  // namespace kovir
