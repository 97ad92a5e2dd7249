/*
 * Sends the layout grid to the printer and echoes it on the screen, cut into strips of columns
 * that are each paged in bands of rows. run walks strips, bands, rows and columns and hands each
 * cell to square, which prints it and reports whether to go on. Printer steps go through an error
 * handler whose "not ready" outcome is remembered in a flag; square tests that flag, and run drops
 * the job when told to stop.
 */
#include "presentation/printout.h"

#include <cmath>
#include <string>

#include "shell/error_recovery.h"
#include "shell/numbers.h"
#include "shell/screen_text.h"

namespace kovir {

namespace {
constexpr int kStripColumns = 40;
constexpr int kBandRows = 20;
constexpr const char* kUnused = "■ ";

// 85 columns in strips of 40 make 2 whole strips, and the remainder of 5 adds a third; 80 columns
// leave no remainder and add none.
int pieces(float count, int size) {
  return loop_last(count / static_cast<float>(size)) +
         (std::fmod(nearest_whole(count), static_cast<float>(size)) != 0 ? 1 : 0);
}

std::string letter(int department) {
  return std::string(1, static_cast<char>(64 + department));
}

class Printout {
 public:
  Printout(Machine& m, Records& r) : m_(m), r_(r) {}

  void run();

 private:
  // One item to the printer under the error handler. A printer found not ready stops the
  // printout at the next test of stopped().
  void to_printer(const std::string& text, bool line_end) {
    note(printer_step(m_, [&] { m_.line_printer().item(text, line_end); }));
  }
  // The flag is set here and not cleared by a later success; print_layout starts each printout
  // with a fresh object.
  void note(PrinterOutcome outcome) {
    if (outcome == PrinterOutcome::NotReady) not_ready_ = true;
  }
  bool stopped() const { return not_ready_; }
  void to_screen(const std::string& text, bool line_end) {
    m_.console().write(text);
    if (line_end) m_.console().new_line();
  }
  void page_prompt(const char* text, int code) {
    write_line_at(m_, 23, 25, text);
    read_one_of(m_, {code});
    m_.clear_screen();
  }
  // One grid square; false when the printout must stop.
  bool square(int i, int j, bool last_column);

  Machine& m_;
  Records& r_;
  bool not_ready_ = false;  // the printer was found not ready during this printout
};

// A cell goes to the printer before the screen, so one that is refused ahead of the last column is
// not echoed. A failure noted at the last column takes effect at the next cell that tests the
// flag.
bool Printout::square(int i, int j, bool last_column) {
  const int v = r_.layout_grid(i, j);
  if (!last_column) {
    if (v == 0) {
      to_printer(kUnused, false);
      if (stopped()) return false;
      to_screen(kUnused, false);
    } else {
      to_printer(letter(v), false);
      if (stopped()) return false;
      to_printer(" ", false);
      to_screen(letter(v) + " ", false);
    }
    return true;
  }
  // The last grid column ends the line; the flag is not looked at here.
  if (v == 0) {
    to_printer(kUnused, true);
    to_screen(kUnused, true);
  } else {
    to_printer(letter(v), false);
    to_printer(" ", true);
    to_screen(letter(v) + " ", true);
  }
  return true;
}

void Printout::run() {
  m_.page().remove_region();
  m_.clear_screen();
  const float columns = r_.grid_columns;
  const float rows = r_.grid_rows;
  const GridSquares squares = r_.grid_squares();
  const int strips = pieces(columns, kStripColumns);
  const int bands = pieces(rows, kBandRows);
  for (int cb = 0; cb < strips; ++cb) {
    bool strip_done = false;
    for (int rb = 0; rb < bands && !strip_done; ++rb) {
      for (int r = 1; r <= kBandRows && !strip_done; ++r) {
        // A row of 40 squares at two characters each fills an 80-column line, so it needs no line
        // end: the next item starts a new line by the column rule. Only the grid's last column,
        // which may fall short of that, ends the line itself.
        for (int c = 1; c <= kStripColumns; ++c) {
          const int j = kStripColumns * cb + c;
          if (j > squares.columns) break;
          const int i = kBandRows * rb + r;
          if (i > squares.rows) {
            strip_done = true;
            break;
          }
          if (!square(i, j, j == squares.columns)) {
            m_.line_printer().cancel_job();
            return;
          }
        }
      }
      // With 45 rows the third band stops at row 46 and skips this prompt, so its 5 rows stay on
      // the screen above the dots. With 40 rows both bands are full and both prompt here.
      if (!strip_done) page_prompt(" Press SpaceBar to Continue ", kSpace);
    }
    for (int dot = 0; dot < 80; ++dot) to_printer(".", false);
    for (int dot = 0; dot < 80; ++dot) m_.console().write(".");
    page_prompt(" Press SpaceBar to Continue ", kSpace);
  }
  m_.console().locate(22, 24);
  m_.console().write("TOTAL  CLOSENESS  RATING =");
  m_.console().write_number(r_.printed_rating);
  m_.console().new_line();
  to_printer("TOTAL  CLOSENESS  RATING =", false);
  to_printer(number_item(r_.printed_rating), true);
  note(printer_step(m_, [&] { m_.line_printer().end_job(); }));
  page_prompt(" Press  Enter  to  Continue ", kEnter);
}
}  // namespace

void print_layout(Machine& m, Records& records) {
  Printout(m, records).run();
}

}  // namespace kovir
