/*
 * Puts text into the cells of a page and reads replies through the same cursor. UTF-8 text and
 * numbers become code page 437 bytes and pass through write_cp437, which wraps, paints and moves
 * the cursor; new_line is where the page scrolls. Line input paints its echo straight into the
 * cells and moves the cursor only once Enter has ended the reply. The column may stand one past
 * the last, so code that needs a real cell calls new_line first.
 */
#include "shell/console.h"

#include <algorithm>

#include "shell/column_rule.h"
#include "shell/cp437.h"
#include "shell/numbers.h"

namespace kovir {

void Console::locate(int row, int column) {
  const PageGeometry& g = page_.geometry();
  row_ = std::clamp(row, 1, g.rows);
  column_ = std::clamp(column, 1, g.columns + 1);  // one past the last: a full line
}

void Console::new_line() {
  column_ = 1;
  if (row_ >= page_.geometry().rows) {
    page_.scroll_up_one_row();
    row_ = page_.geometry().rows;
  } else {
    ++row_;
  }
}

// A full row leaves the cursor past its end, and the page scrolls only when more text comes. With
// 80 columns, 5 codes at column 78 do not fit (77 + 5 > 80) and move whole to the next row, while
// 100 codes from column 1 fill one row and end at column 21 of the next.
void Console::write_cp437(std::string_view cp437) {
  const int columns = page_.geometry().columns;
  if (item_starts_new_line(column_, columns, cp437.size())) new_line();
  // The codes that fit on the row at once; past the last column, on from the next row.
  while (!cp437.empty()) {
    if (column_ > columns) new_line();
    const std::size_t fit = std::min(cp437.size(), static_cast<std::size_t>(columns - column_ + 1));
    page_.paint_cells(row_, column_, cp437.substr(0, fit), colour_);
    column_ += static_cast<int>(fit);
    cp437.remove_prefix(fit);
  }
}

void Console::write(std::string_view text) {
  // Printable ASCII is itself in the code page, as most text is.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    write_cp437(text);
    return;
  }
  write_cp437(to_cp437(text));
}

void Console::write_number(float value) {
  write_cp437(number_item(value));
}

namespace {
// A quote left open hides the commas after it.
bool comma_outside_quotes(std::string_view reply) {
  bool quoted = false;
  for (const char c : reply) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) return true;
  }
  return false;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}
}  // namespace

std::string Console::read_line() {
  while (true) {
    std::string reply = trimmed(read_raw_reply());
    if (!comma_outside_quotes(reply)) return reply;
    write_line("Redo from start");
  }
}

std::string Console::read_raw_reply() {
  const PageGeometry& g = page_.geometry();
  if (column_ > g.columns) new_line();
  // The reply occupies the cells from the cursor on, row after row, up to the end of the page.
  const int start = (row_ - 1) * g.columns + (column_ - 1);
  const int cells_left = g.rows * g.columns - start;
  // One cell stays free so that the caret behind the last character is still on the page.
  const std::size_t capacity =
      std::min<std::size_t>(kMaxReply, static_cast<std::size_t>(cells_left - 1));
  // Cells count from 0 across the rows: with 80 columns, row 2, column 5 is 84, and index 76 from
  // there is 160, which is row 3, column 1.
  const auto cell_of = [&](std::size_t index) {
    const int linear = start + static_cast<int>(index);
    return std::pair{linear / g.columns + 1, linear % g.columns + 1};
  };
  const auto paint = [&](std::size_t index, unsigned char code) {
    const auto [r, c] = cell_of(index);
    page_.paint_cell(r, c, code, colour_);
  };

  std::string text;
  std::size_t caret = 0;
  std::size_t shown = 0;  // characters on the page from the last echo
  while (true) {
    for (std::size_t i = 0; i < text.size(); ++i) paint(i, static_cast<unsigned char>(text[i]));
    // Shortened text leaves old characters behind it, which are blanked here.
    for (std::size_t i = text.size(); i < shown; ++i) paint(i, ' ');
    shown = text.size();
    const auto [caret_row, caret_column] = cell_of(caret);
    keys_.show_input_cursor(InputCursor{caret_row, caret_column, colour_});

    const Key key = keys_.read_key();
    if (key.is(kEnter)) break;
    switch (key.extended) {
      case ExtendedKey::Left:
        if (caret > 0) --caret;
        continue;
      case ExtendedKey::Right:
        if (caret < text.size()) ++caret;
        continue;
      case ExtendedKey::Home:
        caret = 0;
        continue;
      case ExtendedKey::End:
        caret = text.size();
        continue;
      case ExtendedKey::Delete:
        if (caret < text.size()) text.erase(caret, 1);
        continue;
      // Leaves only the switch; the other cases go back for a new echo and key.
      case ExtendedKey::None:
        break;
      default:
        continue;
    }
    if (key.code == kBackspace) {
      if (caret > 0) text.erase(--caret, 1);
    } else if (key.code == kEsc) {
      text.clear();  // Esc wipes the reply typed so far
      caret = 0;
    } else if (key.code >= 32 && key.code != 127 && key.code <= 255 && text.size() < capacity) {
      text.insert(caret++, 1, static_cast<char>(key.code));
    }
  }
  keys_.show_input_cursor(std::nullopt);
  // The row is that of the last character, not of the caret: after a reply ending in the last
  // column the caret is already a row lower, and new_line would skip a row.
  const std::size_t last = text.empty() ? 0 : text.size() - 1;
  row_ = cell_of(last).first;
  new_line();
  return text;
}

}  // namespace kovir
