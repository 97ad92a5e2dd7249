#pragma once
// Text on the page: the cursor, the text colour, text items with the column rule, line ends,
// numbers, and line input with echo and editing.

#include <optional>
#include <string>
#include <string_view>

#include "shell/backend.h"
#include "shell/key.h"
#include "shell/page.h"

namespace kovir {

// Where line input gets its keys and shows its blinking cursor.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual Key read_key() = 0;
  virtual void show_input_cursor(std::optional<InputCursor> cursor) = 0;
};

class Console {
 public:
  static constexpr std::size_t kMaxReply = 255;

  Console(Page& page, KeySource& keys) : page_(page), keys_(keys) {}

  void locate(int row, int column);
  void home() { locate(1, 1); }
  int row() const { return row_; }
  int column() const { return column_; }
  void set_colour(int colour) { colour_ = colour; }
  int colour() const { return colour_; }

  // One text item (UTF-8) at the cursor, by the column rule; a text longer than a line goes on
  // at column 1 of the next row.
  void write(std::string_view text);
  // The same for a text already in code page 437 bytes.
  void write_cp437(std::string_view cp437);
  // The item, then a line end.
  void write_line(std::string_view text) {
    write(text);
    new_line();
  }
  // A number item: a blank or a minus sign, the digits and a trailing blank.
  void write_number(float value);
  // Cursor to column 1 of the next row; below the last row the page moves up one row.
  void new_line();

  // Reads one reply at the cursor: echo in the text colour, editing keys, Enter ends it. Leading
  // and trailing blanks are dropped; the cursor then stands at column 1 of the next row. A reply
  // with a comma outside double quotes is refused with "Redo from start" and read again below.
  // The reply is in code page 437 bytes (plain ASCII for everything a user types here).
  std::string read_line();

 private:
  std::string read_raw_reply();

  Page& page_;
  KeySource& keys_;
  int row_ = 1;
  int column_ = 1;
  int colour_ = 15;
};

}  // namespace kovir
